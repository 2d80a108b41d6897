// Writes parameters.js and the WebAssembly module's parameter_ranges.inc from the desktop's
// parameter table (core/ParameterIds.h) and factory presets (core/FactoryPresets.h), so the web
// has the same IDs, names, ranges, grids, defaults and presets.
// usage: node tables.mjs ROOT OUTPUT_DIR
import { readFileSync, writeFileSync } from 'node:fs';

const [root, output] = process.argv.slice (2);
const ids = readFileSync (`${root}/core/ParameterIds.h`, 'utf8');
const presetsSource = readFileSync (`${root}/core/FactoryPresets.h`, 'utf8');
const fail = (message) => { console.error (`tables.mjs: ${message}`); process.exit (1); };

const idOf = new Map ([...ids.matchAll (/inline constexpr const char\* (\w+) = "([^"]+)";/g)].map ((m) => [m[1], m[2]]));
const number = (text) => Number (text.replace (/f$/, ''));

const parameters = [];
for (const m of ids.matchAll (/detail::continuous \(ParameterIds::(\w+), "([^"]+)", ([-\d.f]+), ([-\d.f]+), ([-\d.f]+), ([-\d.f]+), ([-\d.f]+), (nullptr|"[^"]*")/g))
    parameters.push ({ id: idOf.get (m[1]), name: m[2], minimum: number (m[3]), maximum: number (m[4]), step: number (m[5]),
                       skew: number (m[6]), defaultValue: number (m[7]), unit: m[8] === 'nullptr' ? '' : m[8].slice (1, -1), kind: 'continuous' });
for (const m of ids.matchAll (/detail::toggle \(ParameterIds::(\w+), "([^"]+)", (true|false)/g))
    parameters.push ({ id: idOf.get (m[1]), name: m[2], minimum: 0, maximum: 1, step: 1, skew: 1,
                       defaultValue: m[3] === 'true' ? 1 : 0, unit: '', kind: 'toggle' });
if (parameters.length !== 6 || parameters.some ((p) => ! p.id))
    fail ('the parameter table of core/ParameterIds.h is not in the form this reads');

// Rows: name, description, { drive, output dB, hi-cut Hz, low-cut Hz, mix %, link }.
const presets = [];
const order = ['PRE-GAIN', 'POST-GAIN', 'hi-cut', 'low-cut', 'mix', 'link'];
for (const m of presetsSource.matchAll (/\{ "([^"]+)", "([^"]+)",\s*\{ ([-\d.f]+), ([-\d.f]+), ([-\d.f]+), ([-\d.f]+), ([-\d.f]+), (true|false) \} \}/g))
{
    const values = {};
    [m[3], m[4], m[5], m[6], m[7]].forEach ((text, i) => { values[order[i]] = number (text); });
    values.link = m[8] === 'true' ? 1 : 0;
    presets.push ({ name: m[1], description: m[2], values });
}
if (presets.length !== 10)
    fail (`core/FactoryPresets.h: ${presets.length} presets read, 10 expected`);

// The product as the desktop build names it (CMakeLists.txt).
const cmake = readFileSync (`${root}/CMakeLists.txt`, 'utf8');
const field = (name) => (new RegExp (`${name} "([^"]+)"`).exec (cmake) ?? fail (`CMakeLists.txt names no ${name}`))[1];
const product = { name: field ('PRODUCT_NAME'), vendor: field ('COMPANY_NAME'), version: field ('\\bVERSION'),
                  identifier: field ('BUNDLE_ID'), description: field ('DESCRIPTION'),
                  website: (/set\(DELVOX_HOME_PAGE "([^"]+)"/.exec (cmake) ?? fail ('CMakeLists.txt sets no DELVOX_HOME_PAGE'))[1] };

writeFileSync (`${output}/parameters.js`, `// Made by web/tools/tables.mjs from core/ParameterIds.h, core/FactoryPresets.h and CMakeLists.txt.
export const product = ${JSON.stringify (product, null, 4)};

// The parameters in host order: ID, name, range, grid step, skew, default, unit.
export const parameters = ${JSON.stringify (parameters, null, 4)};

// The factory presets, in menu order.
export const presets = ${JSON.stringify (presets, null, 4)};
`);

const float = (x) => (Number.isInteger (x) ? `${x}.0f` : `${x}f`);
writeFileSync (`${output}/parameter_ranges.inc`, `// Made by web/tools/tables.mjs from core/ParameterIds.h: minimum, maximum, step, skew, default.
${parameters.map ((p) => `{ ${[p.minimum, p.maximum, p.step, p.skew, p.defaultValue].map (float).join (', ')} }, // ${p.id}`).join ('\n')}
`);
