#include "content/OperandWindow.h"

#include "content/NumberText.h"

double OperandWindow::number(int position) const
{
    return textToDouble(text(position));
}

int32_t OperandWindow::integer(int position) const
{
    return textToInt(text(position));
}
