#!/usr/bin/env python3
"""Assembles cardrestore.html, one self-contained file.

    assemble_page.py PAGE_DIR ENGINE_JS PORTABLE_ENGINE_JS VERSION OUTPUT

PAGE_DIR holds page.html (with the places @CSP@, @STYLE@, @SCRIPT@,
@WORKER@ and @VERSION@), page.css, page.js and worker.js; ENGINE_JS is the
engine's loader built by emscripten, with its module beside it (the same
name ending in .wasm), built with WebAssembly SIMD, and PORTABLE_ENGINE_JS
the same engine built without. Their loaders must be the same but for the
name of their module, which the worker never loads by name: the page
carries one. The worker's source (both modules in base64, the loader and
worker.js) goes into a script element of type text/plain, which the
browser does not run; the page starts it from a Blob URL. The
Content-Security-Policy allows the page's own style and script by their
SHA-256 hashes, a worker from a blob: URL, compiling WebAssembly, and
nothing else: no connection, no other script, style, font, image or frame.
"""
import base64
import hashlib
import re
import sys


def sha256(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode("ascii") + "'"


def main():
    page_dir, engine_js, portable_engine_js, version, output = sys.argv[1:6]

    def read(path):
        with open(path, encoding="utf-8") as f:
            return f.read()

    html = read(f"{page_dir}/page.html")
    style = read(f"{page_dir}/page.css")
    script = read(f"{page_dir}/page.js")
    def module(loader):
        with open(loader[: -len(".js")] + ".wasm", "rb") as f:
            return base64.b64encode(f.read()).decode("ascii")

    def unnamed(loader):
        name = loader.rsplit("/", 1)[-1][: -len(".js")] + ".wasm"
        return read(loader).replace(f'"{name}"', '"cardrestore-engine.wasm"')

    loader = unnamed(engine_js)
    if loader != unnamed(portable_engine_js):
        sys.exit("assemble_page.py: the loaders of the two engines differ; the page carries only one")
    worker = (f'const cardrestoreEngineWasm = {{ simd: "{module(engine_js)}", portable: "{module(portable_engine_js)}" }};\n'
              + loader + "\n" + read(f"{page_dir}/worker.js"))
    for name, text in (("style", style), ("script", script), ("worker", worker)):
        if re.search(r"</(script|style)", text, re.IGNORECASE):
            sys.exit(f"assemble_page.py: the {name} holds a closing tag and cannot be inlined")
    csp = "; ".join([
        "default-src 'none'",
        f"script-src {sha256(script)} 'wasm-unsafe-eval'",
        f"style-src {sha256(style)}",
        "worker-src blob:",
        "connect-src 'none'",
        "img-src 'none'",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    parts = {"@CSP@": csp, "@VERSION@": version, "@STYLE@": style, "@SCRIPT@": script, "@WORKER@": worker}
    # One pass, so that nothing inserted is looked at again.
    html = re.sub("|".join(map(re.escape, parts)), lambda m: parts[m.group(0)], html)
    with open(output, "w", encoding="utf-8", newline="\n") as f:
        f.write(html)


if __name__ == "__main__":
    main()
