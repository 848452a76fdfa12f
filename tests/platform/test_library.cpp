// A library loaded at run time by name.
extern "C" __attribute__((visibility("default"))) int TestLibraryAnswer()
{
    return 42;
}
