# The page's service worker for one build: cmake -DSITE=folder -DFILES=name,name... -DTEMPLATE=file
# -DOUTPUT=file -P make_service_worker.cmake writes TEMPLATE to OUTPUT with the SHA-256 digest of each
# of FILES (in SITE) and the build's version filled in: a digest of them all and of TEMPLATE, so that two
# workers that differ in any byte keep their files apart. The tests run it on a copy of the page to make
# another build of it.
cmake_minimum_required(VERSION 3.25)
foreach(variable SITE FILES TEMPLATE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_service_worker.cmake: ${variable} is not set")
  endif()
endforeach()

set(entries "")
file(SHA256 "${TEMPLATE}" template_digest)
set(digests "worker ${template_digest}\n")
string(REPLACE "," ";" FILES "${FILES}")
foreach(name IN LISTS FILES)
  file(SHA256 "${SITE}/${name}" digest)
  list(APPEND entries "\n  \"${name}\": \"${digest}\"")
  string(APPEND digests "${name} ${digest}\n")
endforeach()
list(JOIN entries "," NEWEXP_PAGE_FILES)
set(NEWEXP_PAGE_FILES "{${NEWEXP_PAGE_FILES}\n}")
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 NEWEXP_PAGE_VERSION)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
