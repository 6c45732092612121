// The plug-in's own parameters seen through the chain and preset rules:
// every write is the plug-in's parameter write, one host gesture each.
#pragma once

#include "ParamPort.h"
#include "Zarvelo.h"

class ZarveloParamPort final : public fxplug::ParamPort {
public:
    explicit ZarveloParamPort(Zarvelo& plug) : reader(plug), writer(&plug) {}
    // For the const readers of the chain; such a port never writes.
    explicit ZarveloParamPort(const Zarvelo& plug) : reader(plug), writer(nullptr) {}

    double Value(int index) const override { return reader.GetParam(index)->Value(); }
    void Write(int index, double plain) override {
        if (writer) writer->WriteParam(index, plain);
    }

private:
    const Zarvelo& reader;
    Zarvelo* writer;
};
