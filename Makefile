# Z_Palto: make run | make test | make build | make bench | make install PREFIX=~/.local
PREFIX ?= $(HOME)/.local
JOBS ?= $(shell nproc)

.PHONY: all deps build build-linux build-win64 run test test-asan bench install clean

all: build

deps:
	@bash scripts/install-deps

build-linux: deps
	@cmake --preset linux >/dev/null
	@cmake --build build/linux -j $(JOBS)

build-win64: deps build-linux
	@if [ -f platform/win32/win32.cmake ]; then \
	  cmake --preset win64 -DZP_HOST_BIN=$(CURDIR)/build/linux/bin >/dev/null && \
	  cmake --build build/win64 -j $(JOBS); fi

build: build-linux build-win64

run: build-linux
	@bash scripts/run-saver

test: build test-asan
	@cd build/linux && ctest --output-on-failure -j $(JOBS) --timeout 900

# The core's tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	@cmake --preset linux-asan >/dev/null
	@cmake --build build/linux-asan -j $(JOBS) --target zp_tests
	@build/linux-asan/bin/zp_tests --gtest_brief=1

bench: build
	@bash bench/run-all

install: build-linux
	@cmake --install build/linux --prefix $(PREFIX)

clean:
	rm -rf build
