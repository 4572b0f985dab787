/*
 * Builds a private Portvane tree under root from the build: bin/ with copies of the program and of
 * types/, and lib/ as a symlink to the build's lib. These std::filesystem calls throw on failure,
 * including when root already holds these entries.
 */
#include "owntree.h"

#include <filesystem>
#include <fstream>

#include "childprocess.h"
#include "testpaths.h"

namespace tovik {
namespace test {

namespace fs = std::filesystem;

OwnTree::OwnTree(const std::string& root) : _root(root)
{
    fs::create_directories(_root + "/bin");
    fs::create_directory_symlink(BuildDir() + "/lib", _root + "/lib");
    fs::copy_file(BuildProgram("Portvane"), Program());
    fs::copy(BuildDir() + "/bin/types", Types(), fs::copy_options::recursive);
}

std::string OwnTree::Type(const std::string& file) const
{
    return ReadFile(Types() + "/" + file);
}

void OwnTree::SetType(const std::string& file, const std::string& text)
{
    WriteText(Types() + "/" + file, text);
}

void OwnTree::WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace test
} // namespace tovik
