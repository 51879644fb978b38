// libstdc++'s emergency pool, the memory from which exceptions are still
// made when the heap has none (the module throws std::bad_alloc then): it
// is taken from the heap as a DLL loads and never given back, some 18 KiB
// for every load. __gnu_cxx::__freeres() gives it back (memory checkers
// call it as a process ends); the last of the DLL's static objects to go
// calls it, when nothing of the DLL throws any more.
namespace __gnu_cxx {
void __freeres() noexcept;
}  // namespace __gnu_cxx

namespace {

struct EmergencyPoolRelease {
  ~EmergencyPoolRelease() { __gnu_cxx::__freeres(); }
};
__attribute__((init_priority(101))) EmergencyPoolRelease g_release;

}  // namespace
