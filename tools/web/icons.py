#!/usr/bin/python3
"""Renders the web page's icons from the game itself: the desktop build plays a seeded match
off screen for a few seconds, and the square around the hero (the camera keeps it at the centre)
becomes icon-192.png and icon-512.png, on the arena's own grass so it also works as a maskable
icon.
    icons.py WHIRL_BINARY OUT_DIR"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

FRAMES = 300   # the match has just started: the hero stands in the middle, sword out
CROP = 260     # window points around the hero (the window is 720x1280)


def main():
    binary, out = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        shot = os.path.join(tmp, "hero.png")
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        env["SDL_VIDEODRIVER"] = "offscreen"
        subprocess.run([binary, "--seed", "1", "--prefs", os.path.join(tmp, "prefs.sqlite3"),
                        "--screenshot", shot, "--frames", str(FRAMES)],
                       env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        image = Image.open(shot).convert("RGB")
    w, h = image.size
    cx, cy = w // 2, int(h * 0.515)
    half = CROP * w // 720 // 2
    square = image.crop((cx - half, cy - half, cx + half, cy + half))
    os.makedirs(out, exist_ok=True)
    for size in (192, 512):
        square.resize((size, size), Image.LANCZOS).save(os.path.join(out, f"icon-{size}.png"), optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
