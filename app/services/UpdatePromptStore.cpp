#include "app/services/UpdatePromptStore.h"

namespace larkspur {

void UpdatePromptStore::setPendingUpdate(std::optional<UpdateInfo> update)
{
    // Every write is announced, so setting the same update again after a dismissal shows it again.
    pending_ = std::move(update);
    emit pendingUpdateChanged();
}

} // namespace larkspur
