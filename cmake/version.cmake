# Writes OUTPUT, the C++ source that holds `avenida --version`: the project's version and,
# in a git checkout, the revision it was built from ("+" when the tree had changes).
# Run at every build; the file is rewritten only when its text changes, so nothing
# recompiles for a build at the same revision.
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE no_git)
set(text "${VERSION}")
if(NOT no_git AND revision)
  execute_process(COMMAND git -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                  OUTPUT_VARIABLE changes ERROR_QUIET)
  if(changes)
    string(APPEND revision "+")
  endif()
  string(APPEND text " (git ${revision})")
endif()
set(source "// Written by cmake/version.cmake.\nnamespace av {\nextern const char* const version_text = \"${text}\";\n}\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL source)
  file(WRITE "${OUTPUT}" "${source}")
endif()
