#!/usr/bin/env python3
"""Writes the SVG drawings of Delvox's artwork into a folder; generate.sh renders them to PNG.

Everything is drawn at twice the editor's size (the editor is 286 x 516, the panel 572 x 1032).
Angles are in degrees, clockwise on screen from 12 o'clock, as the knobs turn.
Only the standard library is used; random textures use fixed seeds so the output is repeatable.
"""

import math
import os
import random
import sys

# Palette: charcoal powder-coat, ivory print, brass plates, black dial skirt.
PANEL = "#2c2e33"
PANEL_DARK = "#1d1e22"
IVORY = "#ece3cc"
IVORY_DIM = "#bdb49e"
ACCENT = "#d4502c"
BRASS_LIGHT = "#e9d39a"
BRASS = "#c7a45a"
BRASS_DARK = "#8a6a2c"
ENGRAVE = "#2a2114"

TITLE_FONT = "Bebas Neue"
SERIF_FONT = "DejaVu Serif"

# Layout in background pixels (editor coordinates x 2).
PANEL_W, PANEL_H = 572, 1032
DIAL_CENTRE = (286, 466)
DIAL_RADIUS = 160
SMALL_KNOBS = {
    "LOW CUT": (86, 206),
    "HI CUT": (486, 206),
    "MIX": (86, 804),
    "OUTPUT": (486, 804),
}
SMALL_KNOB_RADIUS = 80
LINK_BOUNDS = (210, 760, 152, 152)

# Pointer-knob sweep (JUCE's default rotary range) and the scale printed around it.
SWEEP_START, SWEEP_END = 216.0, 504.0


def polar(cx, cy, r, deg):
    a = math.radians(deg)
    return cx + r * math.sin(a), cy - r * math.cos(a)


def f(v):
    return f"{v:.2f}".rstrip("0").rstrip(".")


def svg(width, height, defs, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n<defs>\n{defs}\n</defs>\n{body}\n</svg>\n')


def blur_filter(fid, std, extent="50%"):
    return (f'<filter id="{fid}" x="-{extent}" y="-{extent}" width="{100 + 2 * int(extent[:-1])}%" '
            f'height="{100 + 2 * int(extent[:-1])}%"><feGaussianBlur stdDeviation="{std}"/></filter>')


def grain_filters(prefix, freq, seed, strength):
    """Two overlays (light and dark specks) that give a surface a fine, even grain."""
    light = (f'<filter id="{prefix}Light" x="0" y="0" width="100%" height="100%">'
             f'<feTurbulence type="fractalNoise" baseFrequency="{freq}" numOctaves="3" seed="{seed}"/>'
             f'<feColorMatrix type="matrix" values="0 0 0 0 1  0 0 0 0 1  0 0 0 0 1  '
             f'{strength} 0 0 0 {-strength * 0.5}"/></filter>')
    dark = (f'<filter id="{prefix}Dark" x="0" y="0" width="100%" height="100%">'
            f'<feTurbulence type="fractalNoise" baseFrequency="{freq}" numOctaves="3" seed="{seed + 1}"/>'
            f'<feColorMatrix type="matrix" values="0 0 0 0 0  0 0 0 0 0  0 0 0 0 0  '
            f'{strength} 0 0 0 {-strength * 0.5}"/></filter>')
    return light + "\n" + dark


def brushed_filter(fid, seed, strength=1.2):
    """Horizontal streaks, as on brushed brass."""
    return (f'<filter id="{fid}" x="0" y="0" width="100%" height="100%">'
            f'<feTurbulence type="fractalNoise" baseFrequency="0.003 0.55" numOctaves="3" seed="{seed}"/>'
            f'<feColorMatrix type="matrix" values="0 0 0 0 0  0 0 0 0 0  0 0 0 0 0  '
            f'{strength} 0 0 0 {-strength * 0.45}"/></filter>')


def text(x, y, s, size, fill, family=TITLE_FONT, weight="normal", spacing=0, anchor="middle",
         style="normal", extra=""):
    return (f'<text x="{f(x)}" y="{f(y)}" font-family="{family}" font-size="{size}" '
            f'font-weight="{weight}" font-style="{style}" letter-spacing="{spacing}" '
            f'text-anchor="{anchor}" fill="{fill}" {extra}>{s}</text>')


def engraved_text(x, y, s, size, **kw):
    """Text cut into a plate: dark letters with a light lip along their lower edge."""
    return (text(x, y + 1.5, s, size, "#fff6d8", extra='opacity="0.55"', **kw) + "\n"
            + text(x, y, s, size, ENGRAVE, **kw))


def screw(cx, cy, r, slot_angle, fid_shadow="screwShadow"):
    """A pan-head cross screw with a soft shadow below it."""
    parts = [f'<circle cx="{f(cx + 1.5)}" cy="{f(cy + 2.5)}" r="{f(r + 1)}" fill="#000" opacity="0.6" '
             f'filter="url(#{fid_shadow})"/>',
             f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="url(#screwHead)" stroke="#3a3b3e" '
             f'stroke-width="0.8"/>']
    for a in (slot_angle, slot_angle + 90):
        x1, y1 = polar(cx, cy, r * 0.62, a)
        x2, y2 = polar(cx, cy, r * 0.62, a + 180)
        parts.append(f'<line x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}" stroke="#2b2c2f" '
                     f'stroke-width="{f(r * 0.28)}" stroke-linecap="round"/>')
        parts.append(f'<line x1="{f(x1 + 0.6)}" y1="{f(y1 + 0.9)}" x2="{f(x2 + 0.6)}" y2="{f(y2 + 0.9)}" '
                     f'stroke="#ffffff" stroke-opacity="0.25" stroke-width="{f(r * 0.08)}"/>')
    return "\n".join(parts)


SCREW_DEFS = """
<radialGradient id="screwHead" cx="40%" cy="35%" r="70%">
  <stop offset="0" stop-color="#f2f3f5"/>
  <stop offset="0.55" stop-color="#a9acb2"/>
  <stop offset="1" stop-color="#5d6066"/>
</radialGradient>
""" + blur_filter("screwShadow", 1.6)


def brass_plate(x, y, w, h, rx, seed):
    """A brushed brass plate with bevelled edges and a shadow on the panel."""
    return "\n".join([
        f'<rect x="{f(x + 2)}" y="{f(y + 5)}" width="{w}" height="{h}" rx="{rx}" fill="#000" opacity="0.6" '
        f'filter="url(#plateShadow)"/>',
        f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="url(#brass)"/>',
        f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="#000" filter="url(#brushed{seed})"/>',
        f'<rect x="{f(x + 1)}" y="{f(y + 1)}" width="{w - 2}" height="{h - 2}" rx="{rx - 1}" fill="none" '
        f'stroke="url(#brassBevel)" stroke-width="2"/>',
        f'<rect x="{f(x + 4.5)}" y="{f(y + 4.5)}" width="{w - 9}" height="{h - 9}" rx="{max(rx - 3, 1)}" '
        f'fill="none" stroke="{ENGRAVE}" stroke-opacity="0.45" stroke-width="1.2"/>',
    ])


BRASS_DEFS = f"""
<linearGradient id="brass" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="{BRASS_LIGHT}"/>
  <stop offset="0.45" stop-color="{BRASS}"/>
  <stop offset="1" stop-color="{BRASS_DARK}"/>
</linearGradient>
<linearGradient id="brassBevel" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="#fff4cf"/>
  <stop offset="0.5" stop-color="#fff4cf" stop-opacity="0"/>
  <stop offset="1" stop-color="#4a3510"/>
</linearGradient>
{blur_filter("plateShadow", 4, "30%")}
{brushed_filter("brushed1", 11)}
{brushed_filter("brushed2", 23)}
"""


# --------------------------------------------------------------------------------------------
# Drive dial: black skirt with the 0..11 scale around a knurled aluminium cap.

def delvo_knob():
    w, h = 321, 322
    cx, cy = w / 2, h / 2
    rng = random.Random(5)

    defs = [f"""
<radialGradient id="skirt" cx="50%" cy="50%" r="50%">
  <stop offset="0" stop-color="#26272a"/>
  <stop offset="0.8" stop-color="#141517"/>
  <stop offset="0.96" stop-color="#0d0e10"/>
  <stop offset="1" stop-color="#050506"/>
</radialGradient>
<radialGradient id="capFace" cx="50%" cy="50%" r="50%">
  <stop offset="0" stop-color="#d4d7dc"/>
  <stop offset="0.7" stop-color="#b6bac0"/>
  <stop offset="1" stop-color="#90959c"/>
</radialGradient>
<radialGradient id="knurl" cx="50%" cy="50%" r="50%">
  <stop offset="0.86" stop-color="#c9ccd1"/>
  <stop offset="0.95" stop-color="#8e939a"/>
  <stop offset="1" stop-color="#55595f"/>
</radialGradient>
{blur_filter("capShadow", 5)}
{grain_filters("skirtGrain", 0.9, 3, 0.35)}
"""]
    body = []
    R = 159.5
    body.append(f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{R}" fill="url(#skirt)"/>')
    body.append(f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{R}" fill="#000" filter="url(#skirtGrainLight)" '
                f'opacity="0.5"/>')
    body.append(f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{R - 1.2}" fill="none" stroke="#4a4c51" '
                f'stroke-width="1.6"/>')
    body.append(f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{R - 4}" fill="none" stroke="#000" stroke-opacity="0.6" '
                f'stroke-width="1.5"/>')

    # Scale: a tick every 6 degrees counter-clockwise from 0 up to 11, long at the numerals; the
    # arc between 11 and 0 stays empty so the two ends of the travel read at a glance.
    for i in range(0, 56):
        a = -6.0 * i
        major = i % 5 == 0
        r1 = 136 if major else 145
        x1, y1 = polar(cx, cy, r1, a)
        x2, y2 = polar(cx, cy, 154, a)
        body.append(f'<line x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}" stroke="{IVORY}" '
                    f'stroke-width="{3.4 if major else 1.8}" stroke-linecap="round"/>')
    # Thin line joining the ticks' inner ends of the short ones.
    x0, y0 = polar(cx, cy, 145, 0)
    x1, y1 = polar(cx, cy, 145, -330)
    body.append(f'<path d="M {f(x0)} {f(y0)} A 145 145 0 1 0 {f(x1)} {f(y1)}" fill="none" '
                f'stroke="{IVORY}" stroke-opacity="0.55" stroke-width="1.1"/>')

    # Numerals face outwards, so the one that turns under the index mark stands upright.
    for k in range(12):
        a = -30.0 * k
        x, y = polar(cx, cy, 115, a)
        colour = ACCENT if k == 11 else IVORY
        body.append(text(x, y, str(k), 34, colour, weight="bold", spacing=0.5,
                         extra=f'dominant-baseline="central" transform="rotate({f(a)} {f(x)} {f(y)})"'))

    # Knurled cap: soft shadow on the skirt, toothed rim, spun face.
    body.append(f'<circle cx="{f(cx)}" cy="{f(cy)}" r="96" fill="#000" opacity="0.85" filter="url(#capShadow)"/>')
    teeth = 96
    pts = []
    for t in range(teeth * 2):
        a = 360.0 * t / (teeth * 2)
        r = 94.0 if t % 2 == 0 else 91.0
        pts.append("{},{}".format(*map(f, polar(cx, cy, r, a))))
    body.append(f'<polygon points="{" ".join(pts)}" fill="url(#knurl)" stroke="#3c3f44" stroke-width="0.6"/>')
    for t in range(teeth):
        a = 360.0 * t / teeth
        x1, y1 = polar(cx, cy, 80, a)
        x2, y2 = polar(cx, cy, 92, a)
        body.append(f'<line x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}" stroke="#2e3136" '
                    f'stroke-opacity="0.55" stroke-width="1.1"/>')
        x1, y1 = polar(cx, cy, 80, a + 1.6)
        x2, y2 = polar(cx, cy, 92, a + 1.6)
        body.append(f'<line x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}" stroke="#ffffff" '
                    f'stroke-opacity="0.35" stroke-width="0.9"/>')
    body.append(f'<circle cx="{f(cx)}" cy="{f(cy)}" r="78" fill="url(#capFace)" stroke="#6b7077" stroke-width="1.4"/>')
    for r in range(4, 77, 1):
        shade = "#ffffff" if rng.random() < 0.5 else "#3a3d42"
        body.append(f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{r + rng.random() * 0.6:.2f}" fill="none" '
                    f'stroke="{shade}" stroke-opacity="{0.04 + rng.random() * 0.12:.2f}" stroke-width="0.8"/>')
    body.append(f'<circle cx="{f(cx)}" cy="{f(cy)}" r="74" fill="none" stroke="#ffffff" stroke-opacity="0.45" '
                f'stroke-width="1.2"/>')
    body.append(f'<circle cx="{f(cx)}" cy="{f(cy)}" r="9" fill="#b7bbc1" stroke="#7c8188" stroke-width="1"/>')
    return svg(w, h, "".join(defs), "\n".join(body))


# --------------------------------------------------------------------------------------------
# Pointer knob: ivory chicken-head with a black inlay along its pointer.

def knob_outline(cx, cy):
    tip = 62.0
    tail = 23.0
    half = 21.5
    return (f"M {f(cx)} {f(cy - tip)} "
            f"C {f(cx + 6)} {f(cy - tip + 10)} {f(cx + half)} {f(cy - 18)} {f(cx + half)} {f(cy + 2)} "
            f"C {f(cx + half)} {f(cy + tail)} {f(cx + 12)} {f(cy + tail + 12)} {f(cx)} {f(cy + tail + 12)} "
            f"C {f(cx - 12)} {f(cy + tail + 12)} {f(cx - half)} {f(cy + tail)} {f(cx - half)} {f(cy + 2)} "
            f"C {f(cx - half)} {f(cy - 18)} {f(cx - 6)} {f(cy - tip + 10)} {f(cx)} {f(cy - tip)} Z")


def knob():
    w = h = 153
    cx = cy = w / 2
    defs = f"""
<radialGradient id="base" cx="50%" cy="50%" r="50%">
  <stop offset="0" stop-color="#1c1c1e"/>
  <stop offset="0.8" stop-color="#111113"/>
  <stop offset="1" stop-color="#060607"/>
</radialGradient>
<linearGradient id="body" x1="0" y1="0" x2="1" y2="0">
  <stop offset="0" stop-color="#b9ae92"/>
  <stop offset="0.3" stop-color="#efe6cf"/>
  <stop offset="0.5" stop-color="#fbf5e6"/>
  <stop offset="0.7" stop-color="#efe6cf"/>
  <stop offset="1" stop-color="#b9ae92"/>
</linearGradient>
<radialGradient id="bodyShade" cx="50%" cy="62%" r="55%">
  <stop offset="0.6" stop-color="#000" stop-opacity="0"/>
  <stop offset="1" stop-color="#000" stop-opacity="0.25"/>
</radialGradient>
{blur_filter("bodyShadow", 3.5)}
{grain_filters("baseGrain", 1.2, 9, 0.3)}
"""
    body = []
    # Round base: black fluted skirt.
    body.append(f'<circle cx="{f(cx)}" cy="{f(cy)}" r="48" fill="url(#base)" stroke="#3b3c40" stroke-width="1.2"/>')
    body.append(f'<circle cx="{f(cx)}" cy="{f(cy)}" r="48" fill="#000" filter="url(#baseGrainLight)" opacity="0.35"/>')
    for t in range(36):
        a = 10.0 * t
        x1, y1 = polar(cx, cy, 39.5, a)
        x2, y2 = polar(cx, cy, 46.5, a)
        body.append(f'<line x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}" stroke="#55575c" '
                    f'stroke-width="1.6" stroke-linecap="round"/>')
    body.append(f'<circle cx="{f(cx)}" cy="{f(cy)}" r="38" fill="none" stroke="#000" stroke-width="1.5" '
                f'stroke-opacity="0.7"/>')
    # Pointer body: its shadow on the base, the ivory body, then the inlay.
    outline = knob_outline(cx, cy)
    body.append(f'<path d="{outline}" fill="#000" opacity="0.75" filter="url(#bodyShadow)"/>')
    body.append(f'<path d="{outline}" fill="url(#body)" stroke="#8d846d" stroke-width="1"/>')
    body.append(f'<path d="{outline}" fill="url(#bodyShade)"/>')
    body.append(f'<ellipse cx="{f(cx)}" cy="{f(cy + 8)}" rx="14" ry="16" fill="#ffffff" opacity="0.22"/>')
    body.append(f'<path d="M {f(cx - 2.8)} {f(cy - 24)} L {f(cx - 1.6)} {f(cy - 56)} '
                f'Q {f(cx)} {f(cy - 59)} {f(cx + 1.6)} {f(cy - 56)} L {f(cx + 2.8)} {f(cy - 24)} '
                f'Q {f(cx)} {f(cy - 21)} {f(cx - 2.8)} {f(cy - 24)} Z" fill="#121212"/>')
    return svg(w, h, defs, "\n".join(body))


# --------------------------------------------------------------------------------------------
# Link switch: chrome bat toggle above a black plate with the LINK legend and a jewel lamp.

def link(on):
    w, h = 151, 152
    pivot = (75.5, 60.0)
    lean = 32.0 if on else -32.0
    defs = f"""
<radialGradient id="nut" cx="45%" cy="40%" r="65%">
  <stop offset="0" stop-color="#f4f5f7"/>
  <stop offset="0.6" stop-color="#a2a6ad"/>
  <stop offset="1" stop-color="#5b5f66"/>
</radialGradient>
<linearGradient id="bat" x1="0" y1="0" x2="1" y2="0">
  <stop offset="0" stop-color="#6f737a"/>
  <stop offset="0.35" stop-color="#f7f8fa"/>
  <stop offset="0.6" stop-color="#b8bcc3"/>
  <stop offset="1" stop-color="#5a5e65"/>
</linearGradient>
<radialGradient id="ball" cx="40%" cy="35%" r="65%">
  <stop offset="0" stop-color="#ffffff"/>
  <stop offset="0.5" stop-color="#c3c7cd"/>
  <stop offset="1" stop-color="#62666d"/>
</radialGradient>
<linearGradient id="plate" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="#2a2b2f"/>
  <stop offset="1" stop-color="#111214"/>
</linearGradient>
<radialGradient id="lampOn" cx="45%" cy="40%" r="60%">
  <stop offset="0" stop-color="#fff6d0"/>
  <stop offset="0.35" stop-color="#ffb23a"/>
  <stop offset="1" stop-color="#c2410f"/>
</radialGradient>
<radialGradient id="lampOff" cx="45%" cy="40%" r="60%">
  <stop offset="0" stop-color="#7a4a33"/>
  <stop offset="0.5" stop-color="#4a2518"/>
  <stop offset="1" stop-color="#24120b"/>
</radialGradient>
<radialGradient id="glow" cx="50%" cy="50%" r="50%">
  <stop offset="0" stop-color="#ffb43c" stop-opacity="0.75"/>
  <stop offset="1" stop-color="#ff8a1c" stop-opacity="0"/>
</radialGradient>
{blur_filter("soft", 2.5)}
{blur_filter("batShadow", 3)}
{SCREW_DEFS}
"""
    px, py = pivot
    body = []
    # Plate with legend and lamp.
    body.append(f'<rect x="19" y="104" width="114" height="34" rx="5" fill="#000" opacity="0.6" filter="url(#soft)"/>')
    body.append(f'<rect x="17" y="100" width="114" height="34" rx="5" fill="url(#plate)" stroke="#45474c" '
                f'stroke-width="1"/>')
    body.append(f'<rect x="18" y="101" width="112" height="32" rx="4" fill="none" stroke="#ffffff" '
                f'stroke-opacity="0.12" stroke-width="1"/>')
    body.append(text(60, 127.5, "LINK", 27, IVORY, weight="bold", spacing=3))
    lamp = (110, 117)
    if on:
        body.append(f'<circle cx="{lamp[0]}" cy="{lamp[1]}" r="17" fill="url(#glow)"/>')
    body.append(f'<circle cx="{lamp[0]}" cy="{lamp[1]}" r="9.5" fill="#0a0a0b" stroke="#6d7076" stroke-width="1.5"/>')
    body.append(f'<circle cx="{lamp[0]}" cy="{lamp[1]}" r="7" fill="url(#{"lampOn" if on else "lampOff"})"/>')
    body.append(f'<ellipse cx="{lamp[0] - 2.2}" cy="{lamp[1] - 2.6}" rx="2.6" ry="1.8" fill="#ffffff" '
                f'opacity="{0.9 if on else 0.45}"/>')

    # Toggle: mounting nut, then the bat with its shadow falling down-right.
    hexagon = " ".join("{},{}".format(*map(f, polar(px, py, 23, 30 + 60 * i))) for i in range(6))
    body.append(f'<circle cx="{f(px + 2)}" cy="{f(py + 4)}" r="25" fill="#000" opacity="0.65" filter="url(#soft)"/>')
    body.append(f'<polygon points="{hexagon}" fill="url(#nut)" stroke="#44474d" stroke-width="1.2"/>')
    body.append(f'<circle cx="{f(px)}" cy="{f(py)}" r="14.5" fill="#8d9198" stroke="#4d5057" stroke-width="1"/>')
    body.append(f'<circle cx="{f(px)}" cy="{f(py)}" r="10" fill="#1a1b1e"/>')
    length = 50.0
    bat = f'M -6 0 L -8.5 {f(-length)} L 8.5 {f(-length)} L 6 0 Z'
    body.append(f'<g transform="translate({f(px + 5)} {f(py + 7)}) rotate({f(lean)})" opacity="0.55" '
                f'filter="url(#batShadow)"><path d="{bat}" fill="#000"/>'
                f'<circle cx="0" cy="{f(-length)}" r="11.5" fill="#000"/></g>')
    body.append(f'<g transform="translate({f(px)} {f(py)}) rotate({f(lean)})">'
                f'<path d="{bat}" fill="url(#bat)" stroke="#4b4f56" stroke-width="0.8"/>'
                f'<ellipse cx="0" cy="{f(-length)}" rx="11.5" ry="11.5" fill="url(#ball)" stroke="#4b4f56" '
                f'stroke-width="0.8"/></g>')
    body.append(f'<circle cx="{f(px)}" cy="{f(py)}" r="6" fill="url(#ball)"/>')
    return svg(w, h, defs, "\n".join(body))


# --------------------------------------------------------------------------------------------
# Maker's logo: a ring crossed by a soft-clipped wave, and the word mark.

def tanh_wave(cx, cy, half_width, amp, steps=48):
    pts = []
    for i in range(steps + 1):
        t = -1.0 + 2.0 * i / steps
        x = cx + t * half_width
        y = cy - amp * math.tanh(2.6 * math.sin(math.pi * t)) / math.tanh(2.6)
        pts.append(f"{f(x)},{f(y)}")
    return "M " + " L ".join(pts)


def emblem(cx, cy, r, colour, stroke):
    return "\n".join([
        f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="none" stroke="{colour}" stroke-width="{f(stroke)}"/>',
        f'<path d="{tanh_wave(cx, cy, r * 0.72, r * 0.46)}" fill="none" stroke="{colour}" '
        f'stroke-width="{f(stroke * 1.15)}" stroke-linecap="round" stroke-linejoin="round"/>',
    ])


def icon():
    s = 1024
    defs = f"""
<linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="#3a3c42"/>
  <stop offset="1" stop-color="#1a1b1f"/>
</linearGradient>
<linearGradient id="mark" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="{BRASS_LIGHT}"/>
  <stop offset="0.5" stop-color="{BRASS}"/>
  <stop offset="1" stop-color="{BRASS_DARK}"/>
</linearGradient>
<linearGradient id="rim" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="#ffffff" stop-opacity="0.35"/>
  <stop offset="0.5" stop-color="#ffffff" stop-opacity="0"/>
  <stop offset="1" stop-color="#000000" stop-opacity="0.5"/>
</linearGradient>
{blur_filter("markShadow", 10)}
"""
    body = [
        f'<rect x="32" y="32" width="960" height="960" rx="200" fill="url(#tile)"/>',
                f'<rect x="36" y="36" width="952" height="952" rx="196" fill="none" stroke="url(#rim)" stroke-width="8"/>',
        f'<g transform="translate(8 16)" opacity="0.6" filter="url(#markShadow)">{emblem(512, 470, 300, "#000", 44)}</g>',
        emblem(512, 470, 300, "url(#mark)", 44),
        text(512, 900, "ORVANEL", 150, IVORY, weight="bold", spacing=28),
    ]
    return svg(s, s, defs, "\n".join(body))


# --------------------------------------------------------------------------------------------
# Panel: everything printed or mounted on the face; the knobs and the switch are drawn on top.

def background():
    w, h = PANEL_W, PANEL_H
    dcx, dcy = DIAL_CENTRE
    defs = f"""
<linearGradient id="panelLight" x1="0" y1="0" x2="0.25" y2="1">
  <stop offset="0" stop-color="#ffffff" stop-opacity="0.07"/>
  <stop offset="0.5" stop-color="#ffffff" stop-opacity="0"/>
  <stop offset="1" stop-color="#000000" stop-opacity="0.25"/>
</linearGradient>
<radialGradient id="vignette" cx="50%" cy="45%" r="75%">
  <stop offset="0.6" stop-color="#000" stop-opacity="0"/>
  <stop offset="1" stop-color="#000" stop-opacity="0.35"/>
</radialGradient>
<radialGradient id="well" cx="50%" cy="50%" r="50%">
  <stop offset="0.85" stop-color="#0b0c0e"/>
  <stop offset="1" stop-color="#1a1b1f"/>
</radialGradient>
<linearGradient id="bezel" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="#000" stop-opacity="0.7"/>
  <stop offset="1" stop-color="#ffffff" stop-opacity="0.22"/>
</linearGradient>
{grain_filters("grain", 0.85, 17, 0.18)}
{blur_filter("knobShadow", 7)}
{blur_filter("dialShadow", 10, "30%")}
{blur_filter("paint", 0.6)}
{SCREW_DEFS}
{BRASS_DEFS}
<marker id="arrowHead" viewBox="0 0 10 10" refX="5" refY="5" markerWidth="5.5" markerHeight="5.5" orient="auto">
  <path d="M 0 0.5 L 10 5 L 0 9.5 Z" fill="{IVORY}"/>
</marker>
"""
    body = []
    # Powder-coated steel: flat colour, grain, a slight fall of light, darker corners.
    body.append(f'<rect width="{w}" height="{h}" fill="{PANEL}"/>')
    body.append(f'<rect width="{w}" height="{h}" fill="#000" filter="url(#grainLight)"/>')
    body.append(f'<rect width="{w}" height="{h}" fill="#000" filter="url(#grainDark)"/>')
    body.append(f'<rect width="{w}" height="{h}" fill="url(#panelLight)"/>')
    body.append(f'<rect width="{w}" height="{h}" fill="url(#vignette)"/>')
    # Folded edge of the face plate.
    body.append(f'<rect x="2" y="2" width="{w - 4}" height="{h - 4}" rx="10" fill="none" stroke="#ffffff" '
                f'stroke-opacity="0.10" stroke-width="2"/>')
    body.append(f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="12" fill="none" stroke="#000" '
                f'stroke-opacity="0.8" stroke-width="1.5"/>')
    for (x, y), a in zip(((24, 24), (w - 24, 24), (24, h - 24), (w - 24, h - 24)), (15, 62, 38, 80)):
        body.append(screw(x, y, 10, a))

    # Title plate.
    body.append(brass_plate(150, 20, 272, 78, 8, 1))
    body.append(engraved_text(286, 82, "DELVOX", 66, weight="bold", spacing=16))
    for x in (166, 406):
        body.append(screw(x, 59, 5.5, 30))
    body.append(text(286, 136, "HARMONIC SATURATOR", 23, IVORY_DIM, spacing=4.5))
    body.append(f'<line x1="196" y1="147" x2="376" y2="147" stroke="{IVORY_DIM}" stroke-opacity="0.5" stroke-width="1"/>')
    body.append(text(286, 170, "16\u00d7 OVERSAMPLED", 19, IVORY_DIM, spacing=3.5, extra='opacity="0.8"'))

    # Small knobs: shadow, printed scale, caption underneath.
    for caption, (cx, cy) in SMALL_KNOBS.items():
        body.append(f'<circle cx="{cx + 3}" cy="{cy + 7}" r="52" fill="#000" opacity="0.7" filter="url(#knobShadow)"/>')
        steps = 10
        for i in range(steps + 1):
            a = SWEEP_START + (SWEEP_END - SWEEP_START) * i / steps
            end = i in (0, steps)
            x1, y1 = polar(cx, cy, 69 if end else 71, a)
            x2, y2 = polar(cx, cy, 80, a)
            body.append(f'<line x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}" stroke="{IVORY}" '
                        f'stroke-width="{3.2 if end else 2.2}" stroke-linecap="round"/>')
        body.append(text(cx, cy + 113, caption, 30, IVORY, weight="bold", spacing=3))

    # Drive dial: recessed well, printed bezel, index mark at 12 o'clock.
    body.append(f'<circle cx="{dcx}" cy="{dcy}" r="172" fill="url(#well)"/>')
    body.append(f'<circle cx="{dcx}" cy="{dcy}" r="172" fill="none" stroke="url(#bezel)" stroke-width="3"/>')
    body.append(f'<circle cx="{dcx + 4}" cy="{dcy + 10}" r="158" fill="#000" opacity="0.9" filter="url(#dialShadow)"/>')
    body.append(f'<circle cx="{dcx}" cy="{dcy}" r="184" fill="none" stroke="{IVORY}" stroke-opacity="0.35" '
                f'stroke-width="1.2"/>')
    body.append(f'<path d="M {dcx - 13} 276 L {dcx + 13} 276 L {dcx} 300 Z" fill="{IVORY}" '
                f'stroke="#000" stroke-opacity="0.4" stroke-width="1" stroke-linejoin="round"/>')

    # Name plate under the dial.
    body.append(brass_plate(216, 654, 140, 46, 6, 2))
    body.append(engraved_text(286, 687, "Delvo", 30, family=SERIF_FONT, weight="bold", style="italic", spacing=1))

    # Arrow from the link switch towards the output caption: the switch moves the output level.
    lx, ly, lw, lh = LINK_BOUNDS
    body.append(f'<path d="M {lx + lw - 6} {ly + 120} C {lx + lw + 30} {ly + 124} {lx + lw + 56} {ly + 136} '
                f'{lx + lw + 74} {ly + 148}" fill="none" stroke="{IVORY}" stroke-width="2.6" '
                f'stroke-linecap="round" marker-end="url(#arrowHead)"/>')

    # Maker's logo along the bottom edge.
    body.append(f'<line x1="60" y1="944" x2="{w - 60}" y2="944" stroke="#000" stroke-opacity="0.55" stroke-width="1.5"/>')
    body.append(f'<line x1="60" y1="945.5" x2="{w - 60}" y2="945.5" stroke="#ffffff" stroke-opacity="0.08" stroke-width="1.5"/>')
    body.append(emblem(214, 988, 21, IVORY, 3.2))
    body.append(text(250, 1001, "ORVANEL", 38, IVORY, weight="bold", spacing=9, anchor="start"))
    return svg(w, h, defs, "\n".join(body))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    drawings = {
        "background": background(),
        "delvo_knob": delvo_knob(),
        "knob": knob(),
        "link_on": link(True),
        "link_off": link(False),
        "icon1024": icon(),
    }
    for name, content in drawings.items():
        with open(os.path.join(out, name + ".svg"), "w", encoding="utf-8") as fh:
            fh.write(content)


if __name__ == "__main__":
    main()
