/*
 * Turns a reward into JSON holding either its item or gems.
 */
#include "hollmar/meta/reward.h"

namespace hollmar::meta {

nlohmann::json rewardJson(const Reward& reward) {
    if (reward.isItem()) return {{"item", reward.item}};
    return {{"gems", reward.gems}};
}

}  // namespace hollmar::meta
