# Z_Palto: make run | make test | make build | make sign | make bench | make install PREFIX=~/.local | make uninstall | make deb
PREFIX ?= $(HOME)/.local
JOBS ?= $(shell nproc)

.PHONY: all deps deps-run program build build-linux build-win64 sign run test test-asan test-noqt bench install uninstall deb clean

all: build

# Packages by purpose: what the Linux program needs, or everything the tests need.
deps-run:
	@bash scripts/install-deps run

deps:
	@bash scripts/install-deps test

# The Linux program, its pictures and icons, and the frame renderer: no tests, no
# benchmarks. Tests are configured where GoogleTest is installed, so the build tree stays
# the one make test uses.
program: deps-run
	@cmake --preset linux -DZP_BUILD_TESTS=$$(test -f /usr/include/gtest/gtest.h && echo ON || echo OFF) >/dev/null
	@cmake --build build/linux -j $(JOBS) --target z_palto zp_pictures zp_desktop_icons z_palto-render

build-linux: deps
	@cmake --preset linux -DZP_BUILD_TESTS=ON >/dev/null
	@cmake --build build/linux -j $(JOBS)

build-win64: deps build-linux
	@if [ -f platform/win32/win32.cmake ]; then \
	  cmake --preset win64 -DZP_HOST_BIN=$(CURDIR)/build/linux/bin >/dev/null && \
	  cmake --build build/win64 -j $(JOBS); fi

build: build-linux build-win64

# Authenticode: make sign CERT=cert.pem KEY=key.pem [KEY_PASSWORD=...] [TIMESTAMP_URL=...]
# signs the saver and the uninstaller, makes the setup program, the package and the zip
# again around them, and signs the setup program and the package; each signature is
# verified against CERT. Without a certificate nothing is signed or changed.
sign: build-win64
	@if [ -z "$(CERT)" ] || [ -z "$(KEY)" ]; then echo "make sign: give CERT= and KEY=" >&2; exit 2; fi
	@bash scripts/sign-windows "$(CERT)" "$(KEY)" build/win64/bin/Z_PALTO.SCR build/win64/bin/Uninstall.exe
	@rm -f build/win64/Z_Palto-setup.exe build/win64/Z_Palto.msi build/win64/Z_Palto-win64.zip build/win64/tests/Z_Palto-next.msi
	@cmake --build build/win64 -j $(JOBS)
	@bash scripts/sign-windows "$(CERT)" "$(KEY)" build/win64/Z_Palto-setup.exe build/win64/Z_Palto.msi

run: program
	@bash scripts/run-saver

test: build test-asan test-noqt
	@cd build/linux && ctest --output-on-failure -j $(JOBS) --timeout 900

# The core's tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	@cmake --preset linux-asan >/dev/null
	@cmake --build build/linux-asan -j $(JOBS) --target zp_tests
	@build/linux-asan/bin/zp_tests --gtest_brief=1

# The core, its tests and the tools once more with no toolkit at all, in a tree of their own.
test-noqt: deps
	@cmake --preset linux-noqt >/dev/null
	@cmake --build build/linux-noqt -j $(JOBS)
	@cd build/linux-noqt && ctest --output-on-failure -j $(JOBS) --timeout 900

bench: build
	@bash bench/run-all

# DESTDIR stages the installation (a package's tree); the program is stripped on the way.
install: program
	@DESTDIR="$(DESTDIR)" cmake --install build/linux --prefix $(PREFIX) --strip

# The Debian package, build/deb/z_palto_VERSION_amd64.deb, checked with lintian.
deb:
	@bash scripts/install-deps deb
	@JOBS=$(JOBS) bash scripts/make-deb

# Removes what the last install put in place, by its manifest, and the data directory.
uninstall:
	@bash scripts/uninstall build/linux/install_manifest.txt "$(DESTDIR)"

clean:
	rm -rf build
