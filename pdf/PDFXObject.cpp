/*
 * Gives the base answers of a PDF value, zero or null, for kinds that do not override them, and
 * the walks up the parent links by which a nested value finds its document and its indirect
 * object.
 */
#include "pdf/PDFXObject.h"

PDFXObject::~PDFXObject() = default;

void PDFXObject::setValue(const TokenValue &) {}

double PDFXObject::getNumber() const
{
    return 0.0;
}

const char *PDFXObject::getString()
{
    return nullptr;
}

const char *PDFXObject::getText()
{
    return nullptr;
}

const char *PDFXObject::getName() const
{
    return nullptr;
}

PDFXObject *PDFXObject::lookup(const char *) const
{
    return nullptr;
}

PDFXFile *PDFXObject::findFile() const
{
    for (const PDFXObject *value = this; value != nullptr; value = value->parent) {
        if (value->file != nullptr)
            return value->file;
    }
    return nullptr;
}

PDFXObject *PDFXObject::indirectAncestor()
{
    for (PDFXObject *value = this; value != nullptr; value = value->parent) {
        // Direct values keep -1. A reference stores its target's number here, so a walk begun at
        // one stops at once.
        if (value->number != -1)
            return value;
    }
    return nullptr;
}

const PDFXObject *PDFXObject::indirectAncestor() const
{
    // The cast is harmless: the walk changes nothing.
    return const_cast<PDFXObject *>(this)->indirectAncestor();
}

// The offset shares its word with the type and the flag after it.
static_assert(sizeof(void *) != 8 || sizeof(PDFXObject) == 48, "PDFXObject grew beyond six words");
