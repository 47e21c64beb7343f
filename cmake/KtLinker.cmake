# Links with lld where the compiler can use it: it links the large sanitized
# test programs in well under half the time GNU ld takes, and a build whose
# objects all come from the compiler cache is mostly links.
option(KT_LLD "Link with lld when it is installed" ON)
if(KT_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" KT_HAVE_LLD)
  if(KT_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
