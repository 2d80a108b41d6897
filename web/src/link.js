// The link between drive and output as the desktop's editor keeps it, for a panel on the main
// thread; the engine keeps the same rule on the audio side (core/LinkRule.h). The user's turn of
// the drive with the link on moves "POST-GAIN" to the law's value on its grid; the user's turn of
// the output with the link on is heard instead of the law until the drive or the link moves; a
// switch of the link on by the user moves "POST-GAIN" to the law. A host, a loaded state or preset
// write values only, and a state or preset forgets the hand-set output.
import { heldValue, linkValue, linkedOutputDb, lawOnGrid } from './engine.js';

export class LinkModel
{
    // values: the parameter values by ID, kept here; send (message): to the worklet's engine.
    constructor (module, values, send)
    {
        this.module = module;
        this.values = values;
        this.send = send;
        this.word = null; // { drive, postGainDb }
    }

    // A value written by the host or a state: no gesture.
    write (id, value)
    {
        const held = id === 'link' ? linkValue (value) : heldValue (this.module, id, value);
        this.values[id] = held;
        this.send ({ type: 'set', id, value: held });
        this.spendIfMoved();
    }

    forget()
    {
        this.word = null;
        this.send ({ type: 'forgetOutput' });
    }

    // The user's gesture on a control.
    userSet (id, value)
    {
        this.write (id, value);
        const drive = this.values['PRE-GAIN'], link = this.values.link === 1;
        if (link && (id === 'PRE-GAIN' || id === 'link'))
            this.write ('POST-GAIN', lawOnGrid (this.module, drive));
        if (id === 'PRE-GAIN' || id === 'POST-GAIN' || id === 'link')
        {
            const postGainDb = this.values['POST-GAIN'];
            this.word = link && postGainDb !== lawOnGrid (this.module, drive) ? { drive, postGainDb } : null;
            this.send ({ type: 'userOutput', drive, postGainDb, link });
        }
    }

    spendIfMoved()
    {
        if (this.word && ! (this.values.link === 1 && this.values['PRE-GAIN'] === this.word.drive))
            this.word = null;
    }

    // The output level heard: the law's, or "POST-GAIN".
    heardOutputDb()
    {
        const drive = this.values['PRE-GAIN'], postGainDb = this.values['POST-GAIN'];
        if (this.values.link !== 1)
            return postGainDb;
        return this.word && this.word.drive === drive && this.word.postGainDb === postGainDb ? postGainDb : linkedOutputDb (this.module, drive);
    }

    // What a control shows: the output shows the level heard.
    shown (id) { return id === 'POST-GAIN' ? this.heardOutputDb() : this.values[id]; }
}
