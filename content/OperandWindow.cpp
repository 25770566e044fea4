#include "content/OperandWindow.h"

#include "content/NumberText.h"

void OperandWindow::commit()
{
    // The dropped slot's storage is reused for the next staged token.
    for (int i = 0; i < size; ++i)
        slots[i].swap(slots[i + 1]);
    point();
}

void OperandWindow::point()
{
    for (int i = 0; i < size; ++i)
        pointers[i] = slots[i].c_str();
}

double OperandWindow::number(int position) const
{
    return textToDouble(pointers[position - 1]);
}

int32_t OperandWindow::integer(int position) const
{
    return textToInt(pointers[position - 1]);
}
