// A shared object of the module's name that is no web view module (no entry
// points): the program must say so instead of calling into it.

extern "C" __attribute__((visibility("default"))) int velmont_unrelated_library() {
    return 0;
}
