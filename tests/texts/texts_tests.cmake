# The texts the Linux build ships, checked with man, lexgrog, appstreamcli and
# desktop-file-validate straight from the build, without a package.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME texts
         COMMAND ${Python3_EXECUTABLE} -m unittest -v test_texts
         WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(texts PROPERTIES
  TIMEOUT 120
  ENVIRONMENT "QUORVEL_BUILD=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1")

# The README's commands that add the apt repository, against a local web server.
add_test(NAME texts.readme_commands
         COMMAND ${Python3_EXECUTABLE} -m unittest -v test_readme_commands
         WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(texts.readme_commands PROPERTIES
  TIMEOUT 300
  ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")

# The README's pictures show what their captions say.
add_test(NAME texts.readme_pictures
         COMMAND ${Python3_EXECUTABLE} -m unittest -v test_readme_pictures
         WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(texts.readme_pictures PROPERTIES
  TIMEOUT 120
  ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
