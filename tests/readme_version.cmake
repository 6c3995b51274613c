# cmake -DREADME=... -DVERSION=... -P readme_version.cmake: fails unless the
# README names every file of VERSION that scripts/package.sh makes, and no
# file of another version.
file(READ ${README} text)
foreach(name ditwell_${VERSION}_amd64.deb ditwell-${VERSION}-linux-x86_64.tar.gz
        ditwell_${VERSION}_arm64.deb ditwell-${VERSION}-linux-aarch64.tar.gz
        ditwell-${VERSION}-windows-x86_64.zip)
  string(FIND "${text}" "${name}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${README} does not name ${name}")
  endif()
endforeach()
string(REGEX MATCHALL "ditwell[-_]([0-9]+\\.[0-9]+\\.[0-9]+)[-_]" named "${text}")
foreach(match IN LISTS named)
  if(NOT match MATCHES "[-_]${VERSION}[-_]$")
    message(FATAL_ERROR "${README} names ${match}..., not version ${VERSION}")
  endif()
endforeach()
