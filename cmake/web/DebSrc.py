#!/usr/bin/env python3
"""Writes deb-src entries for the machine's own Debian archives (same URIs, suites, components
and keys as its deb entries), plus sid from the main archive for the one source bookworm lacks.
Reads deb822 .sources files and one-line sources.list files given on the command line."""
import sys

entries = []  # (uris, suites, components, signed_by)
for path in sys.argv[1:]:
    try:
        text = open(path, encoding="utf-8").read()
    except OSError:
        continue
    if path.endswith(".sources"):
        for stanza in text.split("\n\n"):
            fields = {}
            for line in stanza.splitlines():
                if line.startswith("#") or ":" not in line or line[0].isspace():
                    continue
                k, v = line.split(":", 1)
                fields[k.strip().lower()] = v.strip()
            if "deb" in fields.get("types", "").split() and fields.get("enabled", "yes") != "no":
                entries.append((fields.get("uris", ""), fields.get("suites", ""), fields.get("components", "main"),
                                fields.get("signed-by", "")))
    else:
        for line in text.splitlines():
            words = line.split("#", 1)[0].split()
            if len(words) >= 4 and words[0] == "deb":
                opts = ""
                if words[1].startswith("["):
                    end = next(i for i, w in enumerate(words) if w.endswith("]"))
                    opts = " ".join(words[1:end + 1]).strip("[]")
                    words = [words[0]] + words[end + 1:]
                signed = next((o.split("=", 1)[1] for o in opts.split() if o.startswith("signed-by=")), "")
                entries.append((words[1], words[2], " ".join(words[3:]), signed))

main = next((e for e in entries if any(s in ("bookworm", "stable") for s in e[1].split())), None)
if main is None:
    sys.exit("no Debian bookworm archive among the machine's apt sources")
if not any("sid" in e[1].split() or "unstable" in e[1].split() for e in entries):
    entries.append((main[0], "sid", main[2], main[3]))
for uris, suites, components, signed in entries:
    print("Types: deb-src")
    print("URIs: " + uris)
    print("Suites: " + suites)
    print("Components: " + components)
    if signed:
        print("Signed-By: " + signed)
    print()
