# Entry points for users and CI. `make test` is what CI runs.
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test test-default test-asan demo bench format format-check install clean

all: build

deps:
	@scripts/deps.sh

configure: deps
	cmake --preset default

build: configure
	cmake --build --preset default -j $(JOBS)

test-default: build
	ctest --preset default -j $(JOBS)

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

test: format-check test-default test-asan

# The build's own output goes to a log (shown only when it fails), so the
# demonstration is all that is printed.
demo: deps
	@mkdir -p build && { cmake --preset default && cmake --build --preset default -j $(JOBS); } \
	    > build/demo-build.log 2>&1 || { tail -40 build/demo-build.log; exit 1; }
	@scripts/demo.sh build/default

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	@scripts/bench.sh build/release

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails on any tracked source that `make format` would change.
format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# Installed programs and libraries find each other by relative run paths, so
# any prefix works. Under /usr and /usr/local the loader's cache learns the
# new libraries (as root); scratch prefixes need nothing.
PREFIX ?= /usr/local
install: build
	cmake --install build/default --prefix $(PREFIX)
	@case "$(abspath $(PREFIX))" in /usr|/usr/local) \
	    if [ "$$(id -u)" = 0 ]; then ldconfig; fi ;; esac

clean:
	rm -rf build
