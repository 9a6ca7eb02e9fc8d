#pragma once

#include "app/Prompts.h"
#include "storage/StoreError.h"

#include <exception>

// Runs a handler body; an error it raises is shown through the general error reporting
// and the handler stops there, while the program goes on. Returns whether it completed.
template<typename F>
bool guarded(Prompts &prompts, QWidget *parent, F &&body)
{
    try {
        body();
        return true;
    } catch (const KestriloError &e) {
        prompts.showError(parent, e.message());
    } catch (const std::exception &e) {
        prompts.showError(parent, QString::fromLocal8Bit(e.what()));
    }
    return false;
}
