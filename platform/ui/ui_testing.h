// Test hooks of this service.
#pragma once
