# Third-party libraries, found once for every folder.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(EXPAT REQUIRED)
find_package(Boost REQUIRED COMPONENTS regex)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(LibXml2 REQUIRED)
find_package(GIF 5 REQUIRED)

pkg_check_modules(ACE REQUIRED IMPORTED_TARGET ACE)
pkg_check_modules(ACE_SSL REQUIRED IMPORTED_TARGET ACE_SSL)
pkg_check_modules(STROPHE REQUIRED IMPORTED_TARGET libstrophe)

include(GoogleTest)

# The display (platform/display): wxWidgets 3.2 on GTK 3, and GLib for its loop.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base)
add_library(KtWx INTERFACE)
target_include_directories(KtWx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(KtWx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(KtWx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(KtWx INTERFACE ${wxWidgets_LIBRARIES})
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
# The screen positions of menu-bar titles, for the display's state report.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
# The display's tests read the X server's stacking of top-level windows.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
