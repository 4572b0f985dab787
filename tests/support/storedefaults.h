// Puts every value of a config's descriptor table back to its factory
// default: stores live as long as the process, so a test that starts from
// known values sets them, whatever earlier tests of the process left (a set
// to the value a store holds already raises no event). Header only, so each
// test links the store library it tests.
#ifndef TOVIK_TEST_STOREDEFAULTS_H
#define TOVIK_TEST_STOREDEFAULTS_H

#include <string>

#include "paramlink/config.h"
#include "paramlink/descriptortable.h"

namespace tovik {
namespace test {

// False with the id name of the first value the store refused.
inline bool PutFactoryDefaults(Config* config, const DescriptorTable* table, std::string* refused = nullptr)
{
    for (const DescriptorTable::Summary& param : table->Summaries()) {
        const DescriptorKindInfo& info = param.kind;
        const bool put = info.kind == ValueKind::Integer  ? config->SetIntegerValue(param.id, info.integerDefault)
                         : info.kind == ValueKind::String ? config->SetStringValue(param.id, info.stringDefault)
                                                          : config->SetDataValue(param.id, info.stringDefault);
        if (!put) {
            if (refused)
                *refused = param.idName;
            return false;
        }
    }
    return true;
}

} // namespace test
} // namespace tovik

#endif
