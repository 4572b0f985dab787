# The README shows an example whole: its file, each line indented by four
# blanks as a code block, stands in README.md as it is in the tree.
# cmake -DREADME=... -DSOURCE=... -P readme_listing_test.cmake
file(READ ${README} readme)
file(READ ${SOURCE} code)
string(REGEX REPLACE "\n([^\n])" "\n    \\1" listing "\n${code}")
string(FIND "${readme}" "${listing}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md does not show ${SOURCE} as it is")
endif()
