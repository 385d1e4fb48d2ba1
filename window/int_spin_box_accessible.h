// What assistive technology meets in an IntSpinBox: a spin box whose value, minimum and maximum
// are the box's own (the whole 32-bit range for a box without bounds), told of each change.
#pragma once

class IntSpinBox;

// Makes box known to assistive technology as such; called once by each box as it is made.
void MakeAccessible(IntSpinBox* box);
