#!/usr/bin/env bash
# Fails when a file includes from a folder above its own. The house, lowest first:
#   platform < platform/cfb < engine/biff < engine/model < engine/formula < engine/drawing
#   < engine/workbook < native and excel_server;
#   template uses platform; host uses template and platform; automation uses host, template
#   and platform: these three never use the engine.
# Tests, benchmarks and fuzz targets may use everything; examples use the exports only, but
# for examples/chart_example, a program of the engine's own API.
set -euo pipefail
cd "$(dirname "$0")/.."
exec /usr/bin/env python3 - <<'EOF'
import os, re, sys

ENGINE = ["engine/biff", "engine/model", "engine/formula", "engine/drawing", "engine/workbook"]
BASE = ["platform", "platform/cfb"]
ALLOWED = {
    "platform": [],
    "platform/cfb": ["platform"],
    "engine/biff": BASE,
    "engine/model": BASE + ENGINE[:1],
    "engine/formula": BASE + ENGINE[:2],
    "engine/drawing": BASE + ENGINE[:3],
    "engine/workbook": BASE + ENGINE,
    "template": BASE,
    "host": BASE + ["template"],
    "automation": BASE + ["template", "host"],
    "native": BASE + ["template", "host"] + ENGINE,
    "excel_server": BASE + ENGINE,
    "examples": [],
    "examples/chart_example": BASE + ENGINE + ["template"],
}

def unit(path):
    parts = path.split("/")
    if parts[0] == "platform":
        return "platform/cfb" if len(parts) > 2 and parts[1] == "cfb" else "platform"
    if parts[0] == "engine" and len(parts) > 2:
        return "engine/" + parts[1]
    if parts[0] == "examples" and len(parts) > 2 and parts[1] == "chart_example":
        return "examples/chart_example"
    return parts[0]

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
status = 0
for top in ["platform", "engine", "template", "host", "automation", "native", "excel_server", "examples"]:
    for root, _, files in os.walk(top):
        for name in files:
            if not name.endswith((".h", ".cpp", ".c")):
                continue
            path = os.path.join(root, name)
            source = unit(path)
            if source not in ALLOWED:
                print(f"{source} is not a known folder: {path}")
                status = 1
                continue
            for number, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                m = include.match(line)
                if not m or "/" not in m.group(1):
                    continue  # a header beside the file
                target = unit(m.group(1))
                if target != source and target not in ALLOWED[source]:
                    print(f"upward include: {path}:{number}: {m.group(1)}")
                    status = 1
if status == 0:
    print("layers: every include points down or sideways")
sys.exit(status)
EOF
