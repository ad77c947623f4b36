#pragma once

#include <QStringList>

#include <optional>

// velmor --provision-property ID --admin-config FILE [--account-host HOST] [--output FILE]:
// gives one property an account and a schema of its own on the shared server (see
// PropertyProvisioning) and writes the [database] section a desk of that property uses into an
// owner-only file. Nothing when the arguments do not ask for it; otherwise the exit code.
namespace ProvisionCommand {

std::optional<int> run(const QStringList &arguments);

}   // namespace ProvisionCommand
