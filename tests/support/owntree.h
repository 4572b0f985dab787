// A copy of Portvane in a tree of its own, for tests and benchmarks that
// change its hardware description files: bin/Portvane, bin/types/ (the
// build's, copied) and the build's lib/. The build is the one the test
// paths name (TOVIK_BUILD_DIR, testpaths.h).
#ifndef TOVIK_TEST_OWNTREE_H
#define TOVIK_TEST_OWNTREE_H

#include <string>

namespace tovik {
namespace test {

class OwnTree {
public:
    explicit OwnTree(const std::string& root);

    std::string Root() const { return _root; }
    std::string Program() const { return _root + "/bin/Portvane"; }
    std::string Types() const { return _root + "/bin/types"; }
    // A file under types/, read and written (replaced in place).
    std::string Type(const std::string& file) const;
    void SetType(const std::string& file, const std::string& text);

    static void WriteText(const std::string& path, const std::string& text);

private:
    std::string _root;
};

} // namespace test
} // namespace tovik

#endif
