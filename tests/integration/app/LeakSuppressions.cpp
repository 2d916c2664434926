// fontconfig keeps a few blocks of its first font match past its clean-up
// at exit (the browser libraries linked into the scenes hold its caches);
// they are the library's, not the scenes'. The sanitizer runtime looks the
// hook up by this reserved name.
extern "C" const char* __lsan_default_suppressions(); // NOLINT(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
