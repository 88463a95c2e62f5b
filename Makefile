# The two commands a new user needs: `make run` and `make test`; then
# `make install` or `make deb` to have the programs where a system keeps them.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The same tests again with AddressSanitizer and UndefinedBehaviorSanitizer.
ASAN_BUILD ?= build-asan
# The libFuzzer targets (clang, ASan, UBSan) and how long each one runs.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
# The web page: static files in WEB_BUILD (index.html, JavaScript,
# WebAssembly), built with Debian's emscripten; its CMake tree and
# emscripten's cache of system libraries are in WEB_BUILD/.build.
WEB_BUILD ?= build-web
# The DOS demo of player/, built with Debian's bcc (dev86) as a .COM file.
DOS_BUILD ?= build-dos
# The random-input soak of the whole editor (under the sanitizers).
SEED ?= 1
STEPS ?= 1000000
# What `make test` runs of the last two.
TEST_FUZZ_SECONDS ?= 20
TEST_SOAK_STEPS ?= 200000
# make install and make uninstall: under PREFIX, inside DESTDIR when it is set.
PREFIX ?= /usr/local
DESTDIR ?=
# The Debian package (make deb) is built in DEB_BUILD.
DEB_BUILD ?= build-deb

.PHONY: all deps configure build run check test clean web web-test asan-build asan-test fuzz fuzz-build soak \
	install uninstall deb deb-test dos

all: build

deps:
	@sh scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSFXED_WERROR=ON; fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/sfxed $(ARGS)

# The fast loop: build and the plain tests (a minute or two).
check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The tests; then the same under the sanitizers; then each fuzz target for a
# short while; then a bounded soak under the sanitizers; then the web page in
# a browser; then the package in a fresh Debian root.
test: build dos
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory asan-test
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(TEST_FUZZ_SECONDS)
	$(MAKE) --no-print-directory soak STEPS=$(TEST_SOAK_STEPS)
	$(MAKE) --no-print-directory web-test
	$(MAKE) --no-print-directory deb-test

# Without the desktop backend: the sanitizers look at the system's own code
# and the headless machine.
asan-build: deps
	@if [ ! -f $(ASAN_BUILD)/build.ninja ]; then cmake -S . -B $(ASAN_BUILD) -G Ninja \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSFXED_SANITIZE=ON -DSFXED_WITH_SDL=OFF -DSFXED_WERROR=ON; fi
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The soak of ctest is left to the soak target below.
asan-test: asan-build
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -E '^soak$$'

fuzz-build: deps
	@if [ ! -f $(FUZZ_BUILD)/build.ninja ]; then cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSFXED_FUZZ=ON -DSFXED_WITH_SDL=OFF \
	    -DSFXED_WERROR=ON; fi
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Each target runs FUZZ_SECONDS from the seeds in tests/fuzz/corpus; what it
# learns goes to $(FUZZ_BUILD)/corpus, a finding to $(FUZZ_BUILD)/findings.
fuzz: fuzz-build
	@JOBS=$(JOBS) sh scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# STEPS random actions from SEED; a failure prints the command that repeats it.
soak: asan-build
	./$(ASAN_BUILD)/sfxsoak --seed $(SEED) --steps $(STEPS)

# Debian's emscripten runs its JavaScript tools with the Node.js on the
# PATH, which finds Debian's Node modules only through NODE_PATH unless it
# is Debian's own nodejs. EM_CACHE: see scripts/web-env.
web: build
	@SFXED_WEB_TREE=$(abspath $(WEB_BUILD))/.build && . scripts/web-env && \
	if [ ! -f $(WEB_BUILD)/.build/build.ninja ]; then emcmake cmake -S . -B $(WEB_BUILD)/.build -G Ninja \
	    -DCMAKE_BUILD_TYPE=Release -DSFXED_WERROR=ON -DSFXED_HOST_BUILD=$(abspath $(BUILD)) \
	    -DSFXED_WEB_OUTPUT=$(abspath $(WEB_BUILD)); fi && \
	cmake --build $(WEB_BUILD)/.build -j $(JOBS)

# The page in a real headless Chromium against the headless machine; skipped
# (with a word) where chromium or emscripten is not installed.
web-test: build
	@if ! command -v emcc >/dev/null || [ ! -x /usr/bin/chromium ]; then \
	    echo "web tests skipped: emscripten or chromium is not installed (scripts/install-deps)"; \
	else $(MAKE) --no-print-directory web && { /usr/bin/python3 tests/web/web_test.py $(WEB_BUILD) $(BUILD); \
	    status=$$?; [ $$status -eq 77 ] || exit $$status; }; fi

# SFXPLAY.COM, the player's demo for DOS: bcc -ansi -Md makes a .COM file
# of the player, the demo and the port helper (the test in
# tests/scripts/dosbox_player.sh runs it in DOSBox).
DOS_SOURCES = player/sfxdemo.c player/sfxplay.c player/sfxbccio.s
dos: | deps
	@$(MAKE) --no-print-directory $(DOS_BUILD)/SFXPLAY.COM
$(DOS_BUILD)/SFXPLAY.COM: $(DOS_SOURCES) player/sfxplay.h
	@mkdir -p $(DOS_BUILD)
	bcc -ansi -Md -O -o $@.part $(DOS_SOURCES) && mv $@.part $@

# The programs, manual pages, completion and documents under PREFIX, and the
# web page when `make web` has built it (a tree without it installs the
# rest and says so); uninstall takes away what install puts there.
install: build
	DESTDIR="$(DESTDIR)" sh dist/install-tree install $(BUILD) $(PREFIX) $(abspath $(WEB_BUILD))

uninstall: build
	DESTDIR="$(DESTDIR)" sh dist/install-tree uninstall $(BUILD) $(PREFIX) $(abspath $(WEB_BUILD))

# The Debian package, sfxed_VERSION_ARCH.deb in DEB_BUILD (dist/make-deb).
deb: deps
	@sh dist/make-deb $(DEB_BUILD) $(JOBS)

# The package is built, checked with lintian, then installed, run and
# removed in a fresh Debian root (as root, with debootstrap; skipped with a
# word elsewhere, before building it). dist/deb-test says what it checks.
deb-test: build
	@bash dist/deb-test $(DEB_BUILD) $(BUILD) $(JOBS); status=$$?; [ $$status -eq 77 ] || exit $$status

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD) $(DEB_BUILD) $(DOS_BUILD)
