// What the zip ships beside the program.
#include <gtest/gtest.h>

#include "app/deployment_config.h"
#include "support/files.h"

namespace {

TEST(Package, TheExampleConfigurationIsValidAndHoldsTheBuiltInValues) {
  const DeploymentConfigResult r = ParseDeploymentConfig(ReadText(EXAMPLE_CONFIG_PATH), "connector.example.json");
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.config, BuiltInDeploymentConfig());
}

}  // namespace
