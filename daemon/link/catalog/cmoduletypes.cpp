/*
 * Builds a map from module type number to the folder that describes it, by loading the
 * assembly.xml in each folder under the types directory of the resource directory. FindTypes must
 * run before FindType returns anything. It adds to the map and overwrites entries, but never
 * clears it.
 */
#include "catalog/cmoduletypes.h"

#include <QDebug>
#include <QDir>

#include "catalog/cassembliesxml.h"
#include "catalog/cmoduletype.h"
#include "catalog/descriptionpaths.h"
#include "base/quoteddebug.h"

CModuleTypes::CModuleTypes(const QString& resourceDir) : _resourceDir(resourceDir) {}

CModuleTypes::~CModuleTypes() = default;

void CModuleTypes::FindTypes()
{
    const QString typesPath = DescriptionPaths::TypesDir(_resourceDir);
    QDir dir(typesPath);
    if (!dir.exists()) {
        qDebug().noquote() << "CModuleTypes::FindTypes - ERROR - Failed to locate resource director "
                           << Quoted(typesPath);
        return;
    }
    // Folders only, sorted ignoring case. When two folders describe the same type, the later one
    // in this order replaces the earlier one at the assignment below.
    const QStringList entries =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& entry : entries) {
        const QString path = QStringLiteral("%1/%2/%3").arg(typesPath, entry, QStringLiteral("assembly.xml"));
        // A folder or file that is a link out of the types folder is not read.
        if (!DescriptionPaths::IsInside(typesPath, path)) {
            DescriptionPaths::ReportOutside(path, typesPath);
            continue;
        }
        CAssembliesXML reader;
        if (!reader.load(path))
            continue;
        const int type = reader.getModuleType();
        // Types outside 0 to kModuleTypeCount - 1 are skipped, just as files that fail to load
        // are.
        if (type < 0 || type >= CModuleType::kModuleTypeCount)
            continue;
        // Stored with a trailing slash, so appending a file name gives that file's path.
        _types[type] = QStringLiteral("%1/%2/").arg(typesPath, entry);
    }
}

QString CModuleTypes::FindType(int moduleTypeID) const
{
    auto it = _types.find(moduleTypeID);
    // Empty text for a type no scan recorded.
    return it == _types.end() ? QString() : it->second;
}
