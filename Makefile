# make run:  install what is missing, build, start kvel on the demo script.
# make test: install what is missing, build with sanitizers, run every test.
BUILD      ?= build
TEST_BUILD ?= build-test
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)

.PHONY: all deps build run test clean install fuzz fuzz-build examples dist reference gallery

all: build

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/kvel examples/demo.vel

test: deps
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVEL_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) fuzz-build
	tests/fuzz/run.sh regress $(FUZZ_BUILD)

# The fuzz targets of tests/fuzz, built with clang and libFuzzer in a tree of their own.
fuzz-build: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVEL_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# make fuzz: each target fuzzed for FUZZ_SECONDS seconds in turn.
fuzz: fuzz-build
	tests/fuzz/run.sh fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Every example script written as PDF, PNG and SVG into build/examples/.
examples: build
	mkdir -p $(BUILD)/examples
	for f in examples/*.vel; do n=$$(basename $$f .vel); \
	  $(BUILD)/velrun -o $(BUILD)/examples/$$n.pdf $$f > /dev/null; \
	  $(BUILD)/velrun -o $(BUILD)/examples/$$n.png --dpi 150 $$f > /dev/null; \
	  $(BUILD)/velrun -o $(BUILD)/examples/$$n.svg $$f > /dev/null; \
	done
	sh examples/graphs/make_figure.sh $(BUILD)/examples/figure.eps
	cp examples/graphs/sales.dat $(BUILD)/examples/
	for n in hatched_bars with_figure; do cp examples/graphs/$$n.vel $(BUILD)/examples/; \
	  (cd $(BUILD)/examples && ../velrun -o $$n.pdf $$n.vel > /dev/null && \
	   ../velrun -o $$n.png --dpi 150 $$n.vel > /dev/null); \
	done; ls $(BUILD)/examples

# The language reference's pages, written from docs/reference/src and the code's tables.
reference: build
	$(BUILD)/tools/refgen/refgen pages docs/reference/src docs/reference

# The gallery: every example of the reference drawn as a PNG (docs/gallery/) and the page
# docs/gallery.md that shows each beside its script.
gallery: build
	rm -rf $(BUILD)/gallery docs/gallery && mkdir -p docs/gallery
	$(BUILD)/tools/refgen/refgen examples docs/reference/src $(BUILD)/gallery
	cd $(BUILD)/gallery && while read -r id; do \
	  ../velrun -o $(CURDIR)/docs/gallery/$$id.png --dpi 80 $$id.vel > /dev/null || exit 1; \
	done < examples.list
	$(BUILD)/tools/refgen/refgen gallery docs/reference/src docs/gallery.md gallery

# make dist: the distribution disks in dist/ (DISK_SIZE=bytes splits them over several disks).
dist: build
	bash scripts/make-dist $(BUILD) dist $(DISK_SIZE)

install: build
	cmake --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD) dist
