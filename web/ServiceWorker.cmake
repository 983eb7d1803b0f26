# Writes the page's service worker (sw.js) from web/sw.js: the list of the
# page's files and a version made from their contents, so that a changed
# file makes a new cache. Run with -DPAGE=<folder of the page>
# -DTEMPLATE=<web/sw.js> once every other file of the page is there.
file(GLOB files RELATIVE ${PAGE} ${PAGE}/*)
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(digests "")
set(names "")
foreach(name IN LISTS files)
  file(SHA256 ${PAGE}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  list(APPEND names "'${name}'")
endforeach()
file(SHA256 ${TEMPLATE} digest)
string(APPEND digests "sw.js ${digest}\n")
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 KADLEMOR_PAGE_VERSION)
list(JOIN names ", " KADLEMOR_PAGE_FILES)
# Written only when it changed: an unchanged page keeps its cache.
configure_file(${TEMPLATE} ${PAGE}/sw.js @ONLY)
