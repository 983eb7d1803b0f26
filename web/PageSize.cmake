# Prints the size of every file of the page, plain and gzip-compressed
# (level 9), and the gzip total: what a browser fetches from a server that
# compresses. Run with -DPAGE=<folder of the page>.
file(GLOB files RELATIVE ${PAGE} ${PAGE}/*)
list(SORT files)
set(total 0)
set(scratch ${PAGE}/../page-size)
file(MAKE_DIRECTORY ${scratch})
foreach(name IN LISTS files)
  file(SIZE ${PAGE}/${name} plain)
  file(ARCHIVE_CREATE OUTPUT ${scratch}/${name}.gz PATHS ${PAGE}/${name}
       FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
  file(SIZE ${scratch}/${name}.gz packed)
  math(EXPR total "${total} + ${packed}")
  message(STATUS "page: ${name}: ${plain} bytes, ${packed} gzip")
endforeach()
math(EXPR kib "(${total} + 512) / 1024")
message(STATUS "page: total ${total} bytes gzip (${kib} kB)")
