// GTK, fontconfig and Pango keep caches for the life of the process and never free them;
// these leaks are the libraries' own, not the code under test.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libpangoft2-1.0.so\n"
         "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n";
}
