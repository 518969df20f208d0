// Marks the declarations that make up the libraries' public interface. The
// libraries are built with hidden visibility (-fvisibility=hidden), so a
// class or function without CARTARIS_API stays inside its library, whatever
// header declares it. One macro serves every library: on ELF, default
// visibility means the same in each.
#pragma once

#if defined(__GNUC__)
#define CARTARIS_API __attribute__((visibility("default")))
#else
#define CARTARIS_API
#endif
