# Copies the sample program folder SRC into DST. The register, the lists and
# the site configuration belong to the site once staged: they are copied only
# when missing, so a rebuild never overwrites a user's data.
set(keep "Files/AnalysisData.xml" "Files/lists.txt" "config.ini")
file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*")
foreach(rel ${files})
    set(target "${DST}/${rel}")
    list(FIND keep "${rel}" kept)
    if(NOT kept EQUAL -1 AND EXISTS "${target}")
        continue()
    endif()
    get_filename_component(dir "${target}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    file(COPY_FILE "${SRC}/${rel}" "${target}" ONLY_IF_DIFFERENT)
endforeach()
