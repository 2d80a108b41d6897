// A parameter's value as the desktop's controls show and move it: the normalised position
// through the range's skew, and the read-out's text.
import { linkValue } from './engine.js';

export function proportionOf (p, value)
{
    if (p.kind === 'toggle')
        return linkValue (value);
    const proportion = Math.min (1, Math.max (0, (value - p.minimum) / (p.maximum - p.minimum)));
    return p.skew === 1 ? proportion : Math.pow (proportion, p.skew);
}

export function valueAt (p, proportion)
{
    proportion = Math.min (1, Math.max (0, proportion));
    if (p.kind === 'toggle')
        return proportion >= 0.5 ? 1 : 0;
    if (p.skew !== 1 && proportion > 0)
        proportion = Math.exp (Math.log (proportion) / p.skew);
    return p.minimum + (p.maximum - p.minimum) * proportion;
}

const fixed = (value, decimals) => (Math.round (value * 10 ** decimals) / 10 ** decimals + 0).toFixed (decimals);

export function valueText (p, value)
{
    if (p.kind === 'toggle')
        return linkValue (value) ? 'on' : 'off';
    if (p.unit === 'Hz')
        return Math.round (value) < 1000 ? `${Math.round (value)} Hz` : `${fixed (value / 1000, 1)} kHz`;
    if (p.unit === 'dB')
        return `${fixed (value, 1)} dB`;
    if (p.unit === '%')
        return `${Math.round (value)} %`;
    return fixed (value, 1);
}
