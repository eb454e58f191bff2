# The commands of the README: `make run`, `make test` and `make dist`. They set the machine up first.
# On demand: `make bench`, `make fuzz` (the long fuzz pass) and `make soak` (ten minutes of the
# whole program under load).
JOBS ?= $(shell nproc)
TOP := $(CURDIR)
TREES := host win64 win32

.PHONY: all bootstrap configure build test run bench fuzz soak dist clean

all: build

bootstrap:
	@scripts/bootstrap.sh

build/host/build.ninja: | bootstrap
	@cmake -S . -B build/host -G Ninja -DCMAKE_BUILD_TYPE=Debug >build/configure-host.log 2>&1 \
	  || { cat build/configure-host.log; exit 1; }

build/win64/build.ninja: | bootstrap
	@cmake -S . -B build/win64 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64-w64-mingw32.cmake >build/configure-win64.log 2>&1 \
	  || { cat build/configure-win64.log; exit 1; }

build/win32/build.ninja: | bootstrap
	@cmake -S . -B build/win32 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686-w64-mingw32.cmake \
	  -DVORNELUX_WIN64_DIR=$(TOP)/build/win64 >build/configure-win32.log 2>&1 \
	  || { cat build/configure-win32.log; exit 1; }

configure: bootstrap
	@mkdir -p build
	@$(MAKE) -s --no-print-directory $(foreach t,$(TREES),build/$(t)/build.ninja)

build: configure
	@for t in $(TREES); do cmake --build build/$$t -j $(JOBS) -- --quiet || exit 1; done

test: build
	@scripts/run-tests.sh $(JOBS)

run: build
	@scripts/wine-session.sh scripts/run-program.sh

# One zip of the program folder, for a user to unpack and run.
dist: build
	@scripts/make-dist.sh

bench: configure
	@scripts/run-benchmarks.sh $(JOBS)

fuzz: build
	@scripts/run-fuzz.sh $(JOBS)

soak: build
	@python3 tests/e2e/run_e2e.py --soak

clean:
	rm -rf build
