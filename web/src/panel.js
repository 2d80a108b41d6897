// The panel of the desktop's editor, from the same artwork: the drive dial, four knobs, the link
// switch and the read-out of the knob in use, 286 x 516 at 100 % and zoomed as the editor is.
// Knobs turn by a vertical drag, the wheel or the keys (arrows a step, Page Up and Down ten, Home
// and End the ends, Delete the default); a double-click gives the default. controller: get (id),
// set (id, value) and listen (callback (id, value)).
import { parameters } from './parameters.js';
import { proportionOf, valueAt, valueText } from './values.js';

// The artwork beside the scripts (or beside delvox.html, which says where).
const here = new URL (globalThis.delvoxAssets ?? new URL ('.', import.meta.url));
const width = 286, height = 516, cx = width / 2, cy = height / 2;
const defaultStart = Math.PI * 1.2, defaultEnd = Math.PI * 2.8;

// id, picture, bounds (as the editor lays them out), the turn's start and end angle
const knobs = [
    ['PRE-GAIN', 'delvo_knob.png', [cx - 90, cy - 115, 180, 180], 0, 11 * Math.PI / 6],
    ['POST-GAIN', 'knob.png', [cx + 50, cy + 94, 100, 100], defaultStart, defaultEnd],
    ['hi-cut', 'knob.png', [cx + 50, cy - 205, 100, 100], defaultStart, defaultEnd],
    ['low-cut', 'knob.png', [cx - 150, cy - 205, 100, 100], defaultStart, defaultEnd],
    ['mix', 'knob.png', [cx - 150, cy + 94, 100, 100], defaultStart, defaultEnd],
];
export const zooms = [1, 1.25, 1.5, 2];

const style = `
.delvox-panel { position: relative; width: ${width}px; height: ${height}px; transform-origin: 0 0; user-select: none;
                background: url(${new URL ('background.png', here)}) 0 0 / 100% 100%; font: 13px "DejaVu Sans", sans-serif; }
.delvox-panel .knob { position: absolute; outline: none; cursor: ns-resize; touch-action: none; }
.delvox-panel .knob img { position: absolute; inset: 10px; width: calc(100% - 20px); height: calc(100% - 20px); pointer-events: none; }
.delvox-panel .knob:focus-visible { box-shadow: 0 0 0 2px #e8c070; border-radius: 50%; }
.delvox-panel .link { position: absolute; cursor: pointer; outline: none; }
.delvox-panel .link img { width: 100%; height: 100%; pointer-events: none; }
.delvox-panel .link:focus-visible { box-shadow: 0 0 0 2px #e8c070; border-radius: 50%; }
.delvox-panel .readout { position: absolute; padding: 2px 6px; background: #111d; color: #f3e6c8; border-radius: 3px;
                         pointer-events: none; white-space: nowrap; transform: translate(-50%, 0); display: none; }
`;

export function createPanel (controller)
{
    const root = document.createElement ('div');
    root.className = 'delvox-panel';
    root.setAttribute ('role', 'group');
    root.setAttribute ('aria-label', 'Delvox');
    if (! document.getElementById ('delvox-panel-style'))
    {
        const sheet = document.createElement ('style');
        sheet.id = 'delvox-panel-style';
        sheet.textContent = style;
        document.head.append (sheet);
    }

    const readout = document.createElement ('div');
    readout.className = 'readout';
    const show = (p, element) =>
    {
        readout.textContent = `${p.name}: ${valueText (p, controller.get (p.id))}`;
        readout.style.left = `${element.offsetLeft + element.offsetWidth / 2}px`;
        readout.style.top = `${element.offsetTop + element.offsetHeight - 4}px`;
        readout.style.display = 'block';
    };
    const hide = () => { readout.style.display = 'none'; };

    const views = new Map();
    for (const [id, picture, [x, y, w, h], start, end] of knobs)
    {
        const p = parameters.find ((q) => q.id === id);
        const knob = document.createElement ('div');
        knob.className = 'knob';
        knob.tabIndex = 0;
        knob.setAttribute ('role', 'slider');
        knob.setAttribute ('aria-label', p.name);
        knob.dataset.id = id;
        Object.assign (knob.style, { left: `${x}px`, top: `${y}px`, width: `${w}px`, height: `${h}px` });
        const image = document.createElement ('img');
        image.src = new URL (picture, here).href;
        image.alt = '';
        knob.append (image);

        const draw = () =>
        {
            const value = controller.get (id);
            image.style.transform = `rotate(${start + proportionOf (p, value) * (end - start)}rad)`;
            knob.setAttribute ('aria-valuenow', String (value));
            knob.setAttribute ('aria-valuetext', valueText (p, value));
            if (readout.style.display === 'block' && readout.dataset.id === id)
                show (p, knob);
        };
        const setProportion = (proportion) => controller.set (id, valueAt (p, proportion));
        const stepBy = (steps) => controller.set (id, controller.get (id) + steps * p.step);

        let drag = null;
        knob.addEventListener ('pointerdown', (event) =>
        {
            knob.focus();
            knob.setPointerCapture (event.pointerId);
            drag = { y: event.clientY, proportion: proportionOf (p, controller.get (id)) };
        });
        knob.addEventListener ('pointermove', (event) =>
        {
            if (drag)
                setProportion (drag.proportion + (drag.y - event.clientY) / 250);
        });
        knob.addEventListener ('pointerup', () => { drag = null; });
        knob.addEventListener ('dblclick', () => controller.set (id, p.defaultValue));
        knob.addEventListener ('wheel', (event) => { event.preventDefault(); stepBy (event.deltaY < 0 ? 1 : -1); }, { passive: false });
        knob.addEventListener ('keydown', (event) =>
        {
            const keys = { ArrowUp: () => stepBy (1), ArrowRight: () => stepBy (1), ArrowDown: () => stepBy (-1), ArrowLeft: () => stepBy (-1),
                           PageUp: () => stepBy (10), PageDown: () => stepBy (-10), Home: () => controller.set (id, p.minimum),
                           End: () => controller.set (id, p.maximum), Delete: () => controller.set (id, p.defaultValue) };
            if (keys[event.key])
            {
                event.preventDefault();
                keys[event.key]();
            }
        });
        for (const [type, action] of [['pointerenter', () => { readout.dataset.id = id; show (p, knob); }], ['focus', () => { readout.dataset.id = id; show (p, knob); }],
                                      ['pointerleave', () => { if (! drag) hide(); }], ['blur', hide]])
            knob.addEventListener (type, action);

        views.set (id, draw);
        root.append (knob);
        draw();
    }

    const linkParameter = parameters.find ((p) => p.id === 'link');
    const link = document.createElement ('div');
    link.className = 'link';
    link.tabIndex = 0;
    link.setAttribute ('role', 'switch');
    link.setAttribute ('aria-label', linkParameter.name);
    Object.assign (link.style, { left: `${cx - 38}px`, top: `${cy + 122}px`, width: '76px', height: '76px' });
    const linkImage = document.createElement ('img');
    linkImage.alt = '';
    link.append (linkImage);
    const drawLink = () =>
    {
        const on = controller.get ('link') >= 0.5;
        linkImage.src = new URL (on ? 'link_on.png' : 'link_off.png', here).href;
        link.setAttribute ('aria-checked', String (on));
    };
    const toggle = () => controller.set ('link', controller.get ('link') >= 0.5 ? 0 : 1);
    link.addEventListener ('click', toggle);
    link.addEventListener ('keydown', (event) =>
    {
        if (event.key === ' ' || event.key === 'Enter')
        {
            event.preventDefault();
            toggle();
        }
    });
    views.set ('link', drawLink);
    root.append (link, readout);
    drawLink();

    controller.listen ((id) => views.get (id)?.());

    // The zoom as the editor's: the panel scaled by its transform; setZoom takes the nearest zoom.
    let zoom = 1;
    root.setZoom = (wanted) =>
    {
        zoom = zooms.reduce ((best, z) => (Math.abs (z - wanted) < Math.abs (best - wanted) ? z : best), zooms[0]);
        root.style.transform = `scale(${zoom})`;
        root.style.marginRight = `${width * (zoom - 1)}px`;
        root.style.marginBottom = `${height * (zoom - 1)}px`;
        return zoom;
    };
    root.getZoom = () => zoom;
    root.refresh = () => views.forEach ((draw) => draw());
    return root;
}
