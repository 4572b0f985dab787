// What a client's write of a parameter asks of the converter, as the
// parameter's row says: the delivery (ChangeDelivery) keeps the writes that
// wait by it, and the wrapper applies them by it.
#ifndef PORTVANE_CHANGEKIND_H
#define PORTVANE_CHANGEKIND_H

enum class ChangeKind : unsigned char {
    // A value that counts alone: the writes that wait fold to the newest.
    Folds,
    // A value whose effect depends on the state it finds (a selection
    // refits the region it finds): every write is applied, in order, though
    // the converter may get them in one block.
    NeverFolds,
    // A request done once per write (centre the region, upload a table):
    // each is carried out on its own, after the writes before it.
    Acts,
};

#endif
