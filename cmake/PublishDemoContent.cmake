# Publishes the built demo content (cmake -P, run by content/demo at build
# time): the manifests and version files of the shared content and of every
# title folder, with addresses relative to the content base address, and the
# content the app ships (docs/demo-content.md).
#
#   -DTOOL=<velmont-tool> -DSERVER=<server root> -DLOCAL=<local root>
#   -DPACKAGED=<packaged root>
#
# A version is the digest of the manifest's listing, so it changes exactly
# when the content does.
foreach(var TOOL SERVER LOCAL PACKAGED)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "PublishDemoContent: ${var} not given")
  endif()
endforeach()

# Packs DIR twice: once to list it, once with the listing's digest as the version.
function(pack_twice dir manifest_name)
  execute_process(COMMAND ${TOOL} pack ${dir} --version 0 ${ARGN} RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "velmont-tool pack ${dir} failed (${rc})")
  endif()
  file(SHA256 ${dir}/${manifest_name} digest)
  string(SUBSTRING ${digest} 0 16 version)
  execute_process(COMMAND ${TOOL} pack ${dir} --version ${version} ${ARGN} RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "velmont-tool pack ${dir} failed (${rc})")
  endif()
endfunction()

# Titles first: the shared content lists their first manifests.
file(GLOB titles RELATIVE ${SERVER} ${SERVER}/c[0-9][0-9][0-9])
foreach(title IN LISTS titles)
  if(NOT IS_DIRECTORY ${SERVER}/${title})
    continue()
  endif()
  string(SUBSTRING ${title} 1 3 number)
  pack_twice(${SERVER}/${title} manifest_a_${number}.json
    --package-url ${title}/ --out ${SERVER}/${title}
    --manifest-name manifest_a_${number}.json --version-name version_a_${number}.json
    --bootstrap ${SERVER}/manifest/manifest_a_${number}.json)
endforeach()

# The shared content. images/bg/ holds what the story downloads on demand,
# master/ the server's own data: neither is part of it.
file(MAKE_DIRECTORY ${PACKAGED})
pack_twice(${SERVER} manifest_a.json
  --package-url ./ --out ${SERVER}
  --manifest-name manifest_a.json --version-name version_a.json
  --exclude-title-folders --exclude master/ --exclude images/bg/
  --bootstrap ${PACKAGED}/manifest_a.json)

# What the app ships besides its first manifest: the pictures and layouts
# found through the packaged search paths.
file(REMOVE_RECURSE ${PACKAGED}/images ${PACKAGED}/fonts)
foreach(folder images fonts)
  if(IS_DIRECTORY ${LOCAL}/${folder})
    file(COPY ${LOCAL}/${folder} DESTINATION ${PACKAGED})
  endif()
endforeach()
