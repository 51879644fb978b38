/*
 * Counts icon loads by size and answers each with the address of a static int, so tests can
 * compare handles without a real icon.
 */
#include "tests/fakes/fake_module_resources.h"

namespace limesifter::testing {
namespace {
int standard_icon_object;
int small_icon_object;
}  // namespace

void* FakeModuleResources::LoadCommandIcon(bool standard_size) {
  if (standard_size) {
    ++standard_icons;
    return StandardIcon();
  }
  ++small_icons;
  return SmallIcon();
}

void* FakeModuleResources::StandardIcon() { return &standard_icon_object; }
void* FakeModuleResources::SmallIcon() { return &small_icon_object; }

}  // namespace limesifter::testing
