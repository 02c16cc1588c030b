// The C library's qsort, as the program's own objects and static libraries call it (--wrap=qsort:
// src/engine/CMakeLists.txt), replaced by a stable merge sort: Recast and Detour sort with it (regions, contours, the navmesh's bounding-volume tree) and items with equal keys
// come out in a different order from glibc's sort (natively) and musl's (in the browser), which
// gives a different navmesh tree, and other paths for the mobs and rivals.
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {
using Compare = int (*)(const void*, const void*);

void MergeSort(unsigned char* a, unsigned char* tmp, std::size_t n, std::size_t size, Compare cmp) {
  if (n < 2) return;
  if (n <= 8) {  // insertion sort, stable
    for (std::size_t i = 1; i < n; ++i) {
      std::memcpy(tmp, a + i * size, size);
      std::size_t j = i;
      for (; j > 0 && cmp(a + (j - 1) * size, tmp) > 0; --j) std::memcpy(a + j * size, a + (j - 1) * size, size);
      std::memcpy(a + j * size, tmp, size);
    }
    return;
  }
  const std::size_t half = n / 2;
  MergeSort(a, tmp, half, size, cmp);
  MergeSort(a + half * size, tmp, n - half, size, cmp);
  std::size_t i = 0, j = half, k = 0;
  while (i < half && j < n) {
    // Takes from the left on ties: that keeps equal items in their order.
    if (cmp(a + j * size, a + i * size) < 0) {
      std::memcpy(tmp + k++ * size, a + j++ * size, size);
    } else {
      std::memcpy(tmp + k++ * size, a + i++ * size, size);
    }
  }
  std::memcpy(tmp + k * size, a + i * size, (half - i) * size);
  k += half - i;
  std::memcpy(a, tmp, k * size);  // the rest of the right half is in place already
}
}  // namespace

// NOLINTNEXTLINE(readability-identifier-naming,bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" void __wrap_qsort(void* base, std::size_t n, std::size_t size, Compare cmp) {
  if (n < 2 || size == 0) return;
  auto* tmp = static_cast<unsigned char*>(std::malloc(n * size));
  if (!tmp) {  // no room for the merge: one stable pass of insertion sort, in place
    unsigned char one[256];
    auto* a = static_cast<unsigned char*>(base);
    if (size > sizeof one) std::abort();
    for (std::size_t i = 1; i < n; ++i) {
      std::memcpy(one, a + i * size, size);
      std::size_t j = i;
      for (; j > 0 && cmp(a + (j - 1) * size, one) > 0; --j) std::memcpy(a + j * size, a + (j - 1) * size, size);
      std::memcpy(a + j * size, one, size);
    }
    return;
  }
  MergeSort(static_cast<unsigned char*>(base), tmp, n, size, cmp);
  std::free(tmp);
}
