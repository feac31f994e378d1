# make run   installs what is missing, builds, starts the program on the bundled example
# make test  installs what is missing, builds, runs every test headless
# make bench builds and runs the benchmarks (never part of make test)
# make fuzz-long runs every fuzz target for FUZZ_SECONDS (default 600) each
# make package builds the Debian package build/package/curaval_<version>_<arch>.deb
#              and an installation medium beside it (build/package/medium: run its setup)

BUILD      ?= build
FUZZBUILD  ?= build-fuzz
JOBS       ?= $(shell nproc)

# ccache shares its cache between checkouts in different folders.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

# Debian 12 packages the build and the tests need.
PACKAGES = cmake ninja-build ccache g++ clang libclang-rt-14-dev pkg-config \
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-svg-dev libqt6opengl6-dev \
  libgl-dev libglu1-mesa-dev libosmesa6-dev libpng-dev libjpeg-dev zlib1g-dev libbz2-dev \
  libcurl4-openssl-dev mdbtools-dev libglib2.0-dev libglib2.0-bin libqscintilla2-qt6-dev \
  libemf2svg-dev libwmf-dev fonts-urw-base35 libgtest-dev libgmock-dev libbenchmark-dev fonts-liberation2 dbus xvfb xauth openbox qt6-translations-l10n locales lua5.4 python3 poppler-utils \
  python3-aiosmtpd openssl chromium-headless-shell libsecret-1-dev libnautilus-extension-dev shared-mime-info xdg-utils fonts-wqy-microhei \
  gnome-keyring dpkg-dev lintian desktop-file-utils

.PHONY: all deps configure build test fuzz fuzz-long run bench package clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing >/dev/null || exit 1; \
	  else \
	    echo "Missing Debian packages:$$missing"; \
	    echo "Install them as root (sudo apt-get install$$missing) and run make again."; \
	    exit 1; \
	  fi; \
	fi

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

$(FUZZBUILD)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRV_FUZZ=ON

fuzz: deps $(FUZZBUILD)/build.ninja
	cmake --build $(FUZZBUILD) -j $(JOBS) --target fuzzers
	ctest --test-dir $(FUZZBUILD) -L fuzz -j $(JOBS) --output-on-failure

# Each target in turn for FUZZ_SECONDS, its corpus kept under the fuzz build
# tree so that a later run goes on from what the earlier ones found.
FUZZ_SECONDS ?= 600
fuzz-long: deps $(FUZZBUILD)/build.ninja
	cmake --build $(FUZZBUILD) -j $(JOBS) --target fuzzers
	@while read -r name program corpus; do \
	  [ -n "$$name" ] || continue; \
	  mkdir -p "$$corpus"; \
	  echo "== $$name: $(FUZZ_SECONDS) s, corpus $$corpus"; \
	  ASAN_OPTIONS=allocator_may_return_null=0:detect_leaks=1 "$$program" -max_total_time=$(FUZZ_SECONDS) \
	    -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 -print_final_stats=1 "$$corpus" || exit 1; \
	done < $(FUZZBUILD)/fuzzers.txt

test: build
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 600
	$(MAKE) --no-print-directory fuzz

# The program on the example library, with settings of its own under the
# build tree (the user's own settings are not touched).
RUNDIR = $(CURDIR)/$(BUILD)/run
run: build
	@mkdir -p $(RUNDIR)/config $(RUNDIR)/data
	XDG_CONFIG_HOME=$(RUNDIR)/config $(BUILD)/bin/examplegen --settings examples $(RUNDIR)/data
	cp -n views/export/templates/_standard.html views/export/templates/_email.html $(RUNDIR)/data/HTML/
	XDG_CONFIG_HOME=$(RUNDIR)/config $(BUILD)/bin/curaval "examples/Profiles/10234-17__Powder panels.qrv"

# Only the benchmark programs, without a display; a bench that fails fails the run.
bench: build
	@for b in $(BUILD)/bench/*; do \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then \
	    echo "== $$(basename $$b)"; QT_QPA_PLATFORM=offscreen "$$b" || exit 1; \
	  fi; \
	done

# The package installs below /usr: a build tree configured for another
# prefix is switched first (the paths the desktop files name follow).
package: build
	@grep -q '^CMAKE_INSTALL_PREFIX:PATH=/usr$$' $(BUILD)/CMakeCache.txt || cmake -DCMAKE_INSTALL_PREFIX=/usr $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)
	rm -f $(BUILD)/package/curaval_*.deb
	cd $(BUILD) && cpack -G DEB
	@# An installation medium: setup with the identity library, its pages,
	@# the manual and the package, as installed (stripped).
	rm -rf $(BUILD)/package/root $(BUILD)/package/medium
	dpkg-deb -x $(BUILD)/package/curaval_*.deb $(BUILD)/package/root
	mkdir -p $(BUILD)/package/medium
	cp -r $(BUILD)/package/root/usr/lib/*/curaval/setup $(BUILD)/package/root/usr/lib/*/curaval/txr.so \
	  $(BUILD)/package/root/usr/lib/*/curaval/install*.htm $(BUILD)/package/root/usr/lib/*/curaval/help \
	  $(BUILD)/package/curaval_*.deb $(BUILD)/package/medium/
	rm -rf $(BUILD)/package/root

clean:
	rm -rf $(BUILD) $(FUZZBUILD)
