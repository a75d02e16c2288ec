// Small hand-written chip descriptions shared by the table tests.
#pragma once

#include <memory>
#include <string>

#include "ppr/model/json_types.h"

namespace fixture {

// A chip with:
//  - pins of every listing case (type 1, empty name, functions missing from the catalogue, middle
//    function missing, the gpio display case, pins for collision ordering);
//  - a signal listed under two IPs (SHARED_SIG: first placed by i2c1, taken over by uart1);
//  - an IP whose every field is empty (spi9);
//  - function values written "4,4,2" and "7";
//  - power domains where a GPIO is listed in a vccio and a pmuio domain.
inline ppr::Json demo_chip() {
  return ppr::Json::parse(R"({
  "chip": "TCHIP",
  "pin": {
    "B3":  {"name": "I2C1_SDA/GPIO0_B3", "type": 0},
    "A10": {"name": "UART1_TX/NOT_IN_CATALOGUE/UART1_RX", "type": 4},
    "A2":  {"name": "PWM0/gpio_7_a/GPIO_8", "type": 0},
    "C1":  {"name": "I2C1_SCL", "type": 1},
    "C2":  {"name": "", "type": 4},
    "C3":  {"name": "NOT_IN_CATALOGUE/SPI9_CLK", "type": 0},
    "D1":  {"name": "SHARED_SIG/GPIO1_A1", "type": 0}
  },
  "ip": {
    "i2c1": {
      "map": {
        "I2C1_SDA":   ["B3", "GPIO0B3", "I/O", "0,4,2", "GRF_B", "b3_sel"],
        "GPIO0_B3":   ["B3", "GPIO0B3", "I/O", "0,4,0", "GRF_B", "b3_sel"],
        "SHARED_SIG": ["B3", "GPIO0B3", "O", "0,4,1", "GRF_B", "b3_sel"],
        "I2C1_SCL":   ["C1", "GPIO0C1", "I/O", "7", "GRF_C", "c1_sel"]
      },
      "signal": ["I2C1_SDA", "I2C1_SCL"],
      "mode": []
    },
    "uart1": {
      "map": {
        "UART1_TX":   ["A10", "GPIO2A1", "O", "4,4,2", "GRF_A", "a10_sel"],
        "UART1_RX":   ["A10", "GPIO2A1", "I", "4,4,3", "GRF_A", "a10_sel"],
        "SHARED_SIG": ["D1", "GPIO1A1", "I", "8,4,5", "GRF_D", "d1_sel"]
      },
      "signal": ["UART1_TX", "UART1_RX"],
      "mode": []
    },
    "spi9": {
      "map": {
        "SPI9_CLK":   ["C3", "GPIO3C3", "O", "0,4,1", "GRF_C", ""]
      },
      "signal": ["SPI9_CLK"],
      "mode": []
    },
    "pwm": {
      "map": {
        "PWM0":     ["A2", "GPIO7A0", "O", "0,4,1", "GRF_A", "a2_sel"],
        "gpio_7_a": ["A2", "GPIO7A0", "I/O", "0,4,0", "GRF_A", "a2_sel"],
        "GPIO_8":   ["A2", "GPIO7A0", "I/O", "0,4,3", "GRF_A", "a2_sel"],
        "GPIO1_A1": ["D1", "GPIO1A1", "I/O", "0,4,0", "GRF_D", "d1_sel"]
      },
      "signal": ["PWM0"],
      "mode": []
    }
  },
  "power_domain": {
    "vccio_key": ["vccio1", "vccio2"],
    "pmuio_key": ["pmuio1"],
    "other_key": ["ignored"],
    "vccio1": {"gpio": ["GPIO0B3", "GPIO2A1", "GPIO7A0"], "default": "1.8V/3.3V", "nets": []},
    "vccio2": {"gpio": ["GPIO7A0"], "default": "3.3V", "nets": []},
    "pmuio1": {"gpio": ["GPIO0B3"], "default": "1.8V", "nets": []},
    "ignored": {"gpio": ["GPIO3C3"], "default": "1.8V", "nets": []}
  },
  "pull": {"key_value": {}},
  "drive_strength": {"key_value": {}},
  "slew": {"key_value": {}},
  "schmitt": {"key_value": {}}
})");
}

}  // namespace fixture
