// A module that exports no factory.
extern "C" __attribute__((visibility("default"))) int qrvComTestNothingHere()
{
    return 0;
}
